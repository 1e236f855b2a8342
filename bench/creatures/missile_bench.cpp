// One update of 150 flying missiles (plain, fire and ice, a third each) over a builder level
// with 60 monsters about, per missile, against the same number of floor queries in the same
// run: prints the time per missile, per floor query, missile_vs_floorQuery and the share of
// the 16.7 ms frame the updates take. Goal: a missile's update (its sweep, the floor and the
// hit test against the creatures near it) costs at most 16 floor queries.
#include "bench/support/object_level.h"
#include "creatures/creature.h"
#include "creatures/missile_weapon.h"
#include "play/play_state.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "tests/support/world_builder.h"
#include "world/collision_queries.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace testsupport;

namespace {

constexpr int kMissiles = 150;
constexpr int kMonsters = 60;

// 12 x 12 tiles of 160 units with rolling ground.
struct Scene {
    Scene() {
        WorldBuilder b;
        addRollingGround(b);
        world = benchsupport::startObjectLevel(b);
        for (int i = 0; i < kMonsters; ++i) {
            const Vec3 at{float(50 + (i % 10) * 180), float(50 + (i / 10) * 300), 0};
            createPooledObject<Creature>(&at, int16_t(0), nullptr, int16_t(10), nullptr);
        }
        const int types[3] = {MissilePlain, MissileFire, MissileIce};
        for (int i = 0; i < kMissiles; ++i) {
            starts.push_back(Vec3{float(30 + (i % 15) * 120), float(30 + (i / 15) * 180), 200});
            const Vec3 v{300, 120, 0};
            missiles.push_back(createPooledObject<MissileWeapon>(
                types[i % 3], nullptr, nullptr, &starts.back(), &v, int16_t(0), nullptr, 0, 0, 2, 6,
                0, 0, 50, 0));
        }
        points = benchsupport::floorQueryPoints(kMissiles);
    }
    std::vector<uint8_t> world;
    std::vector<MissileWeapon*> missiles;
    std::vector<Vec3> starts, points;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_MissileUpdatesVsFloorQueries(benchmark::State& state) {
    Scene& s = scene();
    benchsupport::updatesVsFloorQueries(
        state, kMissiles, "missile", 16.0, s.points,
        [&] {
            for (int i = 0; i < kMissiles; ++i) {
                // Kept in flight above the ground: never expires or bursts inside the benchmark.
                s.missiles[i]->position = s.starts[i];
                relinkInGrid(s.missiles[i]);
                s.missiles[i]->expireTick = gameTick + 300;
            }
        },
        [&] {
            for (MissileWeapon* m : s.missiles) m->update();
        },
        [](const Vec3& p) { return findHighestFloor(&p, 12.0f); });
}
BENCHMARK(BM_MissileUpdatesVsFloorQueries)->Unit(benchmark::kMicrosecond);

} // namespace
