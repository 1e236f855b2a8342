// One frame of the creature toolkit for 300 creatures pursuing a hero over a builder level:
// the damage reaction, the afflictions, activation, steering (obstacle probes, sight sweeps,
// waypoints and the path searches they queue) and the movement step, per creature, against as
// many floor queries (findFloorBelow) in the same run: prints the time per creature, per floor
// query, creature_vs_floorQuery and the share of the 16.7 ms frame the updates take.
#include "bench/support/object_level.h"
#include "camera/camera.h"
#include "creatures/creature.h"
#include "objects/hit.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "tests/support/world_builder.h"
#include "world/collision_queries.h"
#include "objects/path_search.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace testsupport;

namespace {

constexpr int kCreatures = 300;
// A creature's frame may cost at most this many floor queries (its steering probes and sweeps,
// a share of the path searches and its movement step).
constexpr double kGoal = 16.0;

class Chaser : public Creature {
public:
    Chaser(const Vec3* p) : Creature(p, 0, nullptr, 500, nullptr) {
        moveSpeed = 110;
        turnRate = 1.5f;
        leash = 5000;
    }
    const char* className() const override { return "Gnoll"; }
    // What a creature class does each frame before its own state machine.
    void frame(GameObject* hero) {
        processDamage(nullptr);
        updateAfflictions(nullptr);
        updateActivation(600);
        if (!checkTarget())
            if (GameObject* h = pickTarget()) target.set(h);
        pursue(hero, 40, 0);
        applyKnockback(1.0f);
    }
};

// 12 x 12 tiles of 160 units of rolling ground with a wall line in some tiles.
struct Scene {
    Scene() {
        WorldBuilder b;
        RollingGround ground;
        ground.wallEvery = 5;
        addRollingGround(b, ground);
        world = benchsupport::startObjectLevel(b);
        resetPathSearches();
        playerCount = 1;
        const Vec3 at{960, 960, 0};
        hero = createPooledObject<Player>(&at, int16_t(0), 0);
        playerRecords[0].player = hero;
        playerRecords[0].hitPoints = 100;
        viewFocusPoint = at;
        for (int i = 0; i < kCreatures; ++i) {
            starts.push_back(Vec3{float(60 + (i % 20) * 90), float(60 + (i / 20) * 120), 0});
            chasers.push_back(createPooledObject<Chaser>(&starts.back()));
        }
        points = benchsupport::floorQueryPoints(kCreatures);
    }
    std::vector<uint8_t> world;
    Player* hero = nullptr;
    std::vector<Chaser*> chasers;
    std::vector<Vec3> starts, points;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_CreatureToolkitVsFloorQueries(benchmark::State& state) {
    Scene& s = scene();
    benchsupport::updatesVsFloorQueries(
        state, kCreatures, "creature", kGoal, s.points,
        [&] {
            ++gameTick;
            for (int i = 0; i < kCreatures; ++i) {
                Chaser* c = s.chasers[i];
                c->position = s.starts[i];
                relinkInGrid(c);
                c->hitPoints = 500;
                // A few hits and afflictions spread over the crowd.
                if (i % 10 == 0) c->takeDamage(2, s.hero, HitFire | HitPushLight);
                if (i % 7 == 0) c->burnTime = 1.0f;
                if (i % 11 == 0) c->poisonTime = 1.0f;
                if (i % 13 == 0) c->coldTime = 20.0f;
            }
        },
        [&] {
            for (Chaser* c : s.chasers) c->frame(s.hero);
            runPathSearches();
        },
        [](const Vec3& p) { return findFloorBelow(&p, 24.0f); });
}
BENCHMARK(BM_CreatureToolkitVsFloorQueries)->Unit(benchmark::kMicrosecond);

} // namespace
