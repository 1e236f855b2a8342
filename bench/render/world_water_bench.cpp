// World drawing and water: one ripple step of a 32 x 32 patch against a memcpy of the patch's
// 4 KiB in the same run (goal 32, about 16 in a release build: the step reads nine cells and
// writes two per cell), and the world walk of a 2,000-object builder world, all visible,
// against a plain walk of the same tree that only collects the object indexes (goal 2: about 1
// in a release build, the walk's own culling and bookkeeping at most as much again), with the
// walk's share of a 16.7 ms frame. The walk runs without a device: the commands a visible mesh
// writes are the draw benchmarks' subject.
#include "bench/support/bench_timing.h"
#include "gfx/device.h"
#include "render/view_frustum.h"
#include "render/water_grid.h"
#include "render/world_draw.h"
#include "render/world_tree.h"
#include "tests/support/current_world.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_StepWaterGridVsMemcpy(benchmark::State& state) {
    WaterGrid grid{};
    for (int i = 0; i < kWaterGrid * kWaterGrid; ++i) grid.heights[i] = int16_t((i * 37) % 2000 - 1000);
    std::vector<uint8_t> source(sizeof grid), target(sizeof grid);
    double ours = 0, reference = 0;
    constexpr int kSteps = 200;
    for (auto _ : state) {
        ours += benchSeconds([&] {
            for (int k = 0; k < kSteps; ++k) stepWaterGrid(grid.heights, grid.velocities);
            benchmark::DoNotOptimize(grid.heights);
        });
        reference += benchSeconds([&] {
            for (int k = 0; k < kSteps; ++k) {
                std::memcpy(target.data(), source.data(), 4096);
                benchmark::DoNotOptimize(target.data());
            }
        });
    }
    reportRatio(state, double(state.iterations()) * kSteps, PerUnit::Nanoseconds, "waterStep", ours,
                "memcpy4KiB", reference, 32.0);
}
BENCHMARK(BM_StepWaterGridVsMemcpy)->Unit(benchmark::kMicrosecond);

void collect(int32_t index, void* context) { static_cast<std::vector<int32_t>*>(context)->push_back(index); }
uint32_t both(const WorldTreeSplit&, void*) { return kVisitLow | kVisitHigh; }

void BM_RenderWorldTreeVsPlainWalk(benchmark::State& state) {
    constexpr int kObjects = 2000;
    testsupport::WorldBuilder builder;
    builder.addMesh();
    for (int i = 0; i < kObjects; ++i) {
        testsupport::WorldObjectDesc o;
        const float x = float((i % 50) * 40 - 1000), y = float((i / 50) * 40 - 800);
        o.boxMin[0] = x, o.boxMin[1] = y, o.boxMax[0] = x + 32, o.boxMax[1] = y + 32;
        builder.addObject(o);
    }
    // No device: an earlier benchmark's device may linger with a ring nobody reads.
    GlDevice* const keptDevice = gDevice;
    gDevice = nullptr;
    testsupport::CurrentWorld world;
    if (!world.load(builder)) {
        gDevice = keptDevice;
        state.SkipWithError("the world was refused");
        return;
    }
    for (int i = 0; i < 6; ++i) setViewPlane(i, 0, 0, 0, 1); // everything visible
    std::vector<int32_t> indexes;
    indexes.reserve(kObjects);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        ours += benchSeconds([&] { renderWorldTree(); });
        reference += benchSeconds([&] {
            indexes.clear();
            walkWorldTree(currentWorld, both, collect, &indexes);
            benchmark::DoNotOptimize(indexes.data());
        });
    }
    const double frames = double(state.iterations());
    state.counters["walk_per_frame_ms"] = ours / frames * 1e3;
    state.counters["walk_per_object_ns"] = ours / frames / kObjects * 1e9;
    state.counters["frame_share_percent"] = ours / frames / (1.0 / 60.0) * 100.0;
    reportRatio(state, frames, PerUnit::Microseconds, "worldWalk", ours, "plainTreeWalk", reference, 2.0);
    resetViewFrustum();
    world.unload();
    gDevice = keptDevice;
}
BENCHMARK(BM_RenderWorldTreeVsPlainWalk)->Unit(benchmark::kMillisecond);

} // namespace
