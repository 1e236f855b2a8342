// loadLevel of a builder level of a few megabytes (the previous level's teardown, the archive
// read, lump fix-ups, world set-up with its texture lists from the level's texture file, the
// water environment lump, level rows, the loading-screen thread's start) against a plain
// read() of the same files (the ".gob", the ".tex" and "waterenv.lmp") in the same run, with
// the render lock the renderer makes:
// - quiet: nothing of ours runs beside it; goal at most 1.25 times read()'s time;
// - under load: one spinning thread per processor, started by the benchmark itself (counted in
//   "background_threads"), as on a player's machine busy with other work; goal at most 2.
#include "bench/support/background_load.h"
#include "bench/support/bench_timing.h"
#include "engine/block_heap.h"
#include "engine/lumps/lump_manager.h"
#include "engine/render_lock.h"
#include "game/loading_screen.h"
#include "game/level_loader.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "port/winemu/windows_sync.h"
#include "tests/support/level_builder.h"
#include "tests/support/level_texture_builder.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int32_t kArenaBytes = 64 << 20;
// The level's texture file: lists of streamed images as a level's scenery has them.
constexpr int kTextureLists = 12;
constexpr int kImagesPerList = 6;
// The files a load of the level reads, which the plain read reads too.
const char* const kLevelFiles[] = {"res/bench.gob", "res/bench.tex", "res/waterenv.lmp"};

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct Installation {
    Installation() {
        root = std::filesystem::temp_directory_path() / ("krux_level_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "res");
        std::filesystem::current_path(root);
        testsupport::WorldBuilder world = testsupport::sampleWorldBuilder();
        for (int i = 0; i < 64; ++i)
            world.addTile(testsupport::flatTile(float(i % 8) * 320.0f, 400.0f + float(i / 8) * 320.0f,
                                                float(i % 8) * 320.0f + 320.0f,
                                                400.0f + float(i / 8) * 320.0f + 320.0f, i % 5));
        // The level's texture file, every list of it named by the world's list table.
        testsupport::LevelTextureBuilder textures;
        std::vector<testsupport::WorldListSlot> slots;
        for (int list = 0; list < kTextureLists; ++list) {
            std::vector<testsupport::StreamedImage> images;
            for (int k = 0; k < kImagesPerList; ++k) {
                const int side = 32 << (k % 3); // 32, 64 and 128 texels
                images.push_back(testsupport::patternImage(side, side, list * kImagesPerList + k));
            }
            slots.push_back({textures.addList(images), 1});
        }
        world.textureLists(1, slots);
        writeFile(root / "res" / "bench.tex", textures.build());
        const std::vector<uint8_t> gob = testsupport::levelGob(
            "bench", world.build().bytes, {{"filler.bin", std::vector<uint8_t>(3 << 20, 0x11)}});
        writeFile(root / "res" / "bench.gob", gob);
        // The water environment lump every level load asks for.
        writeFile(root / "res" / "waterenv.lmp", testsupport::plainLump({"envmap.tex"}));
        // The hero's lump, as every installation has it: loaded by the first load, kept after.
        writeFile(root / "res" / "human.lmp", testsupport::plainLump({"human.vif"}));
        // The automap's icons, loaded by the play loop's set-up and kept for the play, as in the
        // game: the level's icon lookups find them loaded.
        writeFile(root / "res" / "mapicons.lmp",
                  testsupport::plainLump({"player1.tex", "player2.tex"}));
        arena = static_cast<uint8_t*>(std::aligned_alloc(64, kArenaBytes));
        initBlockHeap(arena, kArenaBytes);
        requireLump("mapicons.lmp");
        raiseLumpLevels(kLumpLevelPlay);
        installWorldHooks();
        initObjectPools();
        initLinkPool();
        initObjectManager();
        if (!renderLock) renderLock = WINEMU::createMutex();
    }
    ~Installation() {
        resetLevelState(1);
        std::free(arena);
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
    uint8_t* arena = nullptr;
};

// Reads every file of kLevelFiles whole with plain read() calls.
double readLevelFiles(std::vector<char>& buffer) {
    return benchSeconds([&] {
        for (const char* path : kLevelFiles) {
            const int fd = ::open(path, O_RDONLY);
            if (fd < 0) std::abort();
            buffer.resize(size_t(::lseek(fd, 0, SEEK_END)));
            ::lseek(fd, 0, SEEK_SET);
            size_t got = 0;
            while (got < buffer.size()) {
                const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
                if (n <= 0) break;
                got += size_t(n);
            }
            ::close(fd);
            benchmark::DoNotOptimize(buffer.data());
        }
    });
}

void loadVsRead(benchmark::State& state, unsigned backgroundThreads, double goal) {
    static Installation install;
    BackgroundLoad background(backgroundThreads);
    std::vector<char> buffer;
    double load = 0, plain = 0;
    for (auto _ : state) {
        load += benchSeconds([] {
            previousLevelName[0] = 0;
            std::snprintf(currentLevelName, kLevelNameBytes, "bench");
            if (!loadLevel()) std::abort();
        });
        // The loading screen's 29 fading frames belong to the play loop's stop, not the load.
        state.PauseTiming();
        stopLoadingScreen();
        state.ResumeTiming();
        plain += readLevelFiles(buffer);
    }
    reportRatio(state, double(state.iterations()), PerUnit::Milliseconds, "loadLevel", load,
                "read", plain, goal);
    state.counters["background_threads"] = double(background.threads());
}

void BM_LoadLevelQuietVsRead(benchmark::State& state) { loadVsRead(state, 0, 1.25); }
BENCHMARK(BM_LoadLevelQuietVsRead)->Unit(benchmark::kMillisecond);

void BM_LoadLevelUnderLoadVsRead(benchmark::State& state) {
    loadVsRead(state, std::max(1u, std::thread::hardware_concurrency()), 2.0);
}
BENCHMARK(BM_LoadLevelUnderLoadVsRead)->Unit(benchmark::kMillisecond);

} // namespace
