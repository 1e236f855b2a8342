// One update of 300 tumbling physics props and 100 awake crates on a builder level, per
// object, against the same number of floor queries in the same run: prints the time per
// object, per floor query, their ratio and the share of the 16.7 ms frame the updates take.
#include "engine/math/gamerandom.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "objects/world/collision_queries.h"
#include "objects/world/world_block.h"
#include "props/ph_prop.h"
#include "props/push_physics_prop.h"
#include "render/interim/model_header.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kPhProps = 300;
constexpr int kCrates = 100;
constexpr double kFrameSeconds = 1.0 / 60.0;

// 12 x 12 tiles of 160 units with rolling ground and a wall line in every fifth tile.
struct Scene {
    Scene() {
        WorldBuilder b;
        for (int ty = 0; ty < 12; ++ty)
            for (int tx = 0; tx < 12; ++tx) {
                WorldTile t = flatTile(tx * 160.0f, ty * 160.0f, tx * 160.0f + 160, ty * 160.0f + 160, 0);
                for (int r = 0; r < t.rows; ++r)
                    for (int c = 0; c < t.columns; ++c) t.at(c, r) = heightSample((c * 3 + r + tx) % 6);
                if ((tx + ty) % 5 == 0) {
                    for (int r = 0; r < t.rows; ++r) t.at(20, r) = heightSample(0, 1);
                    t.flags = FloorTile::HoldsWalls;
                }
                b.addTile(t);
            }
        world = b.build().bytes;
        fixUpWorld(world.data(), int32_t(world.size()));
        currentWorld = world.data();
        model = VifBuilder().cubePart(-6, 6).part({{-6, -6, 6}, {6, 6, 14}, 1}).cubePart(-3, 3).build();
        initObjectPools();
        initLinkPool();
        initObjectManager();
        gameSeed = 99;
        for (int i = 0; i < kPhProps; ++i) {
            const Vec3 at{float(40 + (i % 20) * 90), float(40 + (i / 20) * 110), 40};
            PhProp* p = createPooledObject<PhProp>(&at, nullptr, nullptr, nullptr, uint64_t(7),
                                                   PropCreate::Burst, nullptr);
            // The model bytes stand in for a loaded entry.
            p->model = model.data();
            p->modelSize = int32_t(model.size());
            p->initPhysics(PropCreate::Burst);
            props.push_back(p);
        }
        for (int i = 0; i < kCrates; ++i) {
            const Vec3 at{float(60 + (i % 10) * 170), float(1700 + (i / 10) * 10), 0};
            crates.push_back(createPooledObject<PushPhysicsProp>(&at, int16_t(0), "", "m", "t", 15.0f));
        }
        for (int i = 0; i < kPhProps + kCrates; ++i)
            points.push_back(Vec3{float(30 + (i * 37) % 1800), float(30 + (i * 53) % 1800), 20});
    }
    std::vector<uint8_t> world, model;
    std::vector<PhProp*> props;
    std::vector<PushPhysicsProp*> crates;
    std::vector<Vec3> points;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_PropUpdatesAgainstFloorQueries(benchmark::State& state) {
    Scene& s = scene();
    using Clock = std::chrono::steady_clock;
    double updates = 0, queries = 0;
    float sink = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (PhProp* p : s.props) {
            p->restCountdown = 100; // kept tumbling: never settles inside the benchmark
            p->update();
        }
        for (PushPhysicsProp* c : s.crates) {
            c->awakeCountdown = kCrateAwakeFrames;
            c->update();
        }
        const auto t1 = Clock::now();
        for (const Vec3& p : s.points) sink += findFloorBelow(&p, 4.0f);
        const auto t2 = Clock::now();
        updates += std::chrono::duration<double>(t1 - t0).count();
        queries += std::chrono::duration<double>(t2 - t1).count();
    }
    benchmark::DoNotOptimize(sink);
    const double n = double(state.iterations()) * (kPhProps + kCrates);
    state.counters["object_ns"] = updates / n * 1e9;
    state.counters["floor_query_ns"] = queries / n * 1e9;
    state.counters["ratio"] = queries > 0 ? updates / queries : 0;
    state.counters["frame_share"] = updates / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_PropUpdatesAgainstFloorQueries)->Unit(benchmark::kMicrosecond);

} // namespace
