// One camera frame with two heroes, and one automap frame over a 1024 x 1024 map image, each
// against the 16.7 ms frame budget: microseconds per frame and the share of the budget. There
// is no natural reference. No device is made, so the automap's command writes are skipped:
// what is measured is its layout, explored-map and vertex work.
#include "automap/automap.h"
#include "bench/support/bench_timing.h"
#include "camera/camera.h"
#include "player/player.h"
#include "player/player_record.h"
#include "tests/support/byte_writer.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

void report(benchmark::State& state, double seconds) {
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["budget_share"] = perFrame / kFrameBudgetSeconds;
}

struct Heroes {
    Player heroes[2];
    Heroes() {
        playerCount = 2;
        heroes[0].position = Vec3{0, 0, 0};
        heroes[1].position = Vec3{220, 140, 0};
        playerRecords[0].player = &heroes[0];
        playerRecords[1].player = &heroes[1];
    }
    ~Heroes() {
        playerRecords[0].player = playerRecords[1].player = nullptr;
        playerCount = 1;
    }
};

void BM_CameraFrameTwoHeroes(benchmark::State& state) {
    Heroes h;
    resetCamera();
    double seconds = 0;
    int frame = 0;
    for (auto _ : state) {
        // The second hero walks a circle so the framing keeps working.
        h.heroes[1].position.x = 220.0f + float(frame % 64);
        ++frame;
        seconds += benchSeconds([] { updateCameraAndDeath(false); });
        benchmark::DoNotOptimize(cameraPosition);
    }
    report(state, seconds);
}
BENCHMARK(BM_CameraFrameTwoHeroes);

void BM_AutomapFrame1024(benchmark::State& state) {
    Heroes h;
    testsupport::ByteWriter image;
    image.i16(1024).i16(1024).u16(0xC020).i16(0).i32(0).i32(0).i32(0).i32(0).zeros(32);
    testsupport::WorldBuilder builder;
    builder.addTile(testsupport::flatTile(-512, -512, 512, 512, 0));
    builder.automap(image.take(), true);
    std::vector<uint8_t> bytes = builder.build().bytes;
    fixUpWorld(bytes.data(), int32_t(bytes.size()));
    currentWorld = bytes.data();
    automapMode = 0;
    initAutomap(0);
    double seconds = 0;
    for (auto _ : state) {
        seconds += benchSeconds([] { drawAutomap(); });
        benchmark::DoNotOptimize(exploredMap);
    }
    report(state, seconds);
    releaseWorld(bytes.data());
    currentWorld = nullptr;
}
BENCHMARK(BM_AutomapFrame1024);

} // namespace
