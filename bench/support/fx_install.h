#pragma once
// Shared by the effect and hero benchmarks: a scratch installation (the working directory)
// whose "fx.lmp" holds the effects' sound cues, loaded into a block heap, with the object
// pools and the particle store started. Torn down in the reverse order.
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "render/particles.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/lump_builder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace benchsupport {

struct FxInstall {
    static constexpr int32_t kArenaBytes = 8 << 20;

    explicit FxInstall(const std::string& name) {
        root = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "res");
        std::filesystem::current_path(root);
        testsupport::LumpBuilder fx;
        testsupport::addFxSoundCues(fx);
        const std::vector<uint8_t> bytes = fx.build();
        std::ofstream(root / "res" / "fx.lmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        arena = static_cast<uint8_t*>(std::aligned_alloc(256, kArenaBytes));
        initBlockHeap(arena, kArenaBytes);
        loadedLumps = LoadedLumpTable{};
        resetDiscReader();
        requireLump("fx.lmp");
        initObjectPools();
        initLinkPool();
        initObjectManager();
        initParticleStore();
    }
    ~FxInstall() {
        shutDownParticles();
        resetDiscReader();
        loadedLumps = LoadedLumpTable{};
        std::free(arena);
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(root, ignored);
    }
    FxInstall(const FxInstall&) = delete;
    FxInstall& operator=(const FxInstall&) = delete;

    std::filesystem::path root;
    uint8_t* arena = nullptr;
};

} // namespace benchsupport
