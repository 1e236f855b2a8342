#include "tests/support/testing/lump_install.h"

#include "audio/sound_registry.h"
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "render/water.h"
#include "tests/support/lump_builder.h"

#include <cstdlib>

namespace testsupport {

LumpInstall::LumpInstall(int32_t arenaBytes, int32_t generation) {
    arena_ = static_cast<uint8_t*>(std::aligned_alloc(256, size_t(arenaBytes)));
    initBlockHeap(arena_, arenaBytes);
    loadedLumps = LoadedLumpTable{};
    lumpGeneration = generation == kNewGeneration ? lumpGeneration + 1 : generation;
    resetDiscReader();
}

LumpInstall::~LumpInstall() {
    // The sound registry names samples inside the lumps of the arena that goes now.
    clearSoundRegistry();
    resetDiscReader();
    // The lumps leave through the lump manager: their texts and samples go with them and
    // every cached entry reference is resolved again, before the arena is freed.
    unloadAllLumps();
    allocWaterPatches(0); // the patches lie in the arena
    loadedLumps = LoadedLumpTable{};
    blockHeap = BlockHeap{};
    std::free(arena_);
}

void LumpInstall::writeLump(const std::string& name, const LumpBuilder& lump) const {
    writeInstall("res/" + name, lump.build());
}

} // namespace testsupport
