// One update of 300 tumbling physics props and 100 awake crates on a builder level, per
// object, against the same number of floor queries in the same run: prints the time per
// object, per floor query, object_vs_floorQuery and the share of the 16.7 ms frame the updates
// take. Goal: an object's update costs at most 12 floor queries.
#include "bench/support/object_level.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "props/ph_prop.h"
#include "props/push_physics_prop.h"
#include "render/vif_model.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"
#include "world/collision_queries.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace testsupport;

namespace {

constexpr int kPhProps = 300;
constexpr int kCrates = 100;

// 12 x 12 tiles of 160 units with rolling ground and a wall line in every fifth tile.
struct Scene {
    Scene() {
        WorldBuilder b;
        addRollingGround(b, {.wallEvery = 5});
        world = benchsupport::startObjectLevel(b);
        model = VifBuilder().cubePart(-6, 6).part({{-6, -6, 6}, {6, 6, 14}, 1}).cubePart(-3, 3).build();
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
        points = benchsupport::floorQueryPoints(kPhProps + kCrates);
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

void BM_PropUpdatesVsFloorQueries(benchmark::State& state) {
    Scene& s = scene();
    benchsupport::updatesVsFloorQueries(
        state, kPhProps + kCrates, "object", 12.0, s.points, [] {},
        [&] {
            for (PhProp* p : s.props) {
                p->restCountdown = 100; // kept tumbling: never settles inside the benchmark
                p->update();
            }
            for (PushPhysicsProp* c : s.crates) {
                c->awakeCountdown = kCrateAwakeFrames;
                c->update();
            }
        },
        [](const Vec3& p) { return findFloorBelow(&p, 4.0f); });
}
BENCHMARK(BM_PropUpdatesVsFloorQueries)->Unit(benchmark::kMicrosecond);

} // namespace
