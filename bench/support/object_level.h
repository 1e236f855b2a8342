#pragma once
// Shared by the object-update benchmarks: a builder level made the current world with the
// object pools started, the floor query points, and the updates timed against as many floor
// queries in the same run.
#include "bench/support/bench_timing.h"
#include "engine/math/gamerandom.h"
#include "engine/math/vector.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace benchsupport {

// Fixes up the built level, makes it the current world and starts the object pools, the
// link pool and the object manager with game seed 99. The bytes must outlive the objects.
inline std::vector<uint8_t> startObjectLevel(const testsupport::WorldBuilder& builder) {
    std::vector<uint8_t> world = builder.build().bytes;
    fixUpWorld(world.data(), int32_t(world.size()));
    currentWorld = world.data(); // the vector's block moves with it on return
    initObjectPools();
    initLinkPool();
    initObjectManager();
    gameSeed = 99;
    return world;
}

// count points spread over the first 1800 x 1800 units, 20 units up.
inline std::vector<Vec3> floorQueryPoints(int count) {
    std::vector<Vec3> points;
    for (int i = 0; i < count; ++i)
        points.push_back(Vec3{float(30 + (i * 37) % 1800), float(30 + (i * 53) % 1800), 20});
    return points;
}

// Each iteration runs prepare untimed, then times update (all `objects` objects) against
// query over every point (one per object). Reports <ours>_ns and floorQuery_ns per object,
// <ours>_vs_floorQuery with its goal (an update costs at most `goal` floor queries), and the
// share of the 16.7 ms frame one update takes ("frame_share").
template <class Prepare, class Update, class Query>
void updatesVsFloorQueries(benchmark::State& state, int objects, const char* ours, double goal,
                                const std::vector<Vec3>& points, Prepare&& prepare, Update&& update,
                                Query&& query) {
    double updates = 0, queries = 0;
    float sink = 0;
    for (auto _ : state) {
        prepare();
        updates += benchSeconds(update);
        queries += benchSeconds([&] {
            for (const Vec3& p : points) sink += query(p);
        });
    }
    benchmark::DoNotOptimize(sink);
    reportRatio(state, double(state.iterations()) * objects, PerUnit::Nanoseconds, ours, updates,
                "floorQuery", queries, goal);
    state.counters["frame_share"] = updates / double(state.iterations()) * 60.0;
}

} // namespace benchsupport
