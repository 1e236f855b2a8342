// One update of 150 flying missiles (plain, fire and ice, a third each) over a builder level
// with 60 monsters about, per missile, against the same number of floor queries in the same
// run: prints the time per missile, per floor query, their ratio and the share of the 16.7 ms
// frame the updates take.
#include "creatures/creature.h"
#include "creatures/missile_weapon.h"
#include "engine/interim/play_clocks.h"
#include "engine/math/gamerandom.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "objects/world/collision_queries.h"
#include "objects/world/world_block.h"
#include "tests/support/world_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kMissiles = 150;
constexpr int kMonsters = 60;
constexpr double kFrameSeconds = 1.0 / 60.0;

// 12 x 12 tiles of 160 units with rolling ground.
struct Scene {
    Scene() {
        WorldBuilder b;
        for (int ty = 0; ty < 12; ++ty)
            for (int tx = 0; tx < 12; ++tx) {
                WorldTile t = flatTile(tx * 160.0f, ty * 160.0f, tx * 160.0f + 160, ty * 160.0f + 160, 0);
                for (int r = 0; r < t.rows; ++r)
                    for (int c = 0; c < t.columns; ++c) t.at(c, r) = heightSample((c * 3 + r + tx) % 6);
                b.addTile(t);
            }
        world = b.build().bytes;
        fixUpWorld(world.data(), int32_t(world.size()));
        currentWorld = world.data();
        initObjectPools();
        initLinkPool();
        initObjectManager();
        gameSeed = 99;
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
        for (int i = 0; i < kMissiles; ++i)
            points.push_back(Vec3{float(30 + (i * 37) % 1800), float(30 + (i * 53) % 1800), 20});
    }
    std::vector<uint8_t> world;
    std::vector<MissileWeapon*> missiles;
    std::vector<Vec3> starts, points;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_MissileUpdatesAgainstFloorQueries(benchmark::State& state) {
    Scene& s = scene();
    using Clock = std::chrono::steady_clock;
    double updates = 0, queries = 0;
    float sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMissiles; ++i) {
            // Kept in flight above the ground: never expires or bursts inside the benchmark.
            s.missiles[i]->position = s.starts[i];
            relinkInGrid(s.missiles[i]);
            s.missiles[i]->expireTick = gameTick + 300;
        }
        const auto t0 = Clock::now();
        for (MissileWeapon* m : s.missiles) m->update();
        const auto t1 = Clock::now();
        for (const Vec3& p : s.points) sink += findHighestFloor(&p, 12.0f);
        const auto t2 = Clock::now();
        updates += std::chrono::duration<double>(t1 - t0).count();
        queries += std::chrono::duration<double>(t2 - t1).count();
    }
    benchmark::DoNotOptimize(sink);
    const double n = double(state.iterations()) * kMissiles;
    state.counters["missile_ns"] = updates / n * 1e9;
    state.counters["floor_query_ns"] = queries / n * 1e9;
    state.counters["ratio"] = queries > 0 ? updates / queries : 0;
    state.counters["frame_share"] = updates / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_MissileUpdatesAgainstFloorQueries)->Unit(benchmark::kMicrosecond);

} // namespace
