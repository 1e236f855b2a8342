// loadLevel of a builder level of a few megabytes (archive read, lump fix-ups, world set-up,
// level rows, the loading-screen thread's start) against a plain read() of the same
// ".gob" in the same run. The "ratio" counter is read() time over loadLevel time (goal >= 0.5).
#include "bench/support/bench_timing.h"
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_manager.h"
#include "game/loading_screen.h"
#include "play/play_state.h"
#include "level/level_loader.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "tests/support/level_builder.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int32_t kArenaBytes = 64 << 20;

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
        const std::vector<uint8_t> gob = testsupport::levelGob(
            "bench", world.build().bytes, {{"filler.bin", std::vector<uint8_t>(3 << 20, 0x11)}});
        std::ofstream(root / "res" / "bench.gob", std::ios::binary)
            .write(reinterpret_cast<const char*>(gob.data()), std::streamsize(gob.size()));
        arena = static_cast<uint8_t*>(std::aligned_alloc(64, kArenaBytes));
        initBlockHeap(arena, kArenaBytes);
        installWorldHooks();
        initObjectPools();
        initLinkPool();
        initObjectManager();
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

void BM_LoadLevel(benchmark::State& state) {
    static Installation install;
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
        plain += benchSeconds([&] {
            const int fd = ::open("res/bench.gob", O_RDONLY);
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
        });
    }
    const double n = double(state.iterations());
    state.counters["loadLevel_ns"] = load * 1e9 / n;
    state.counters["read_ns"] = plain * 1e9 / n;
    state.counters["ratio"] = load > 0 ? plain / load : 0;
}

BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

} // namespace
