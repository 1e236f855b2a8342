// The logic pass of 200 monsters of the pattern's classes (BugBear, Gnoll, Umberhulk, Minotaur,
// Ogre, Yeti, Skeleton, Slime, Spider, SmallSpider, AmbientRat, GiantRat, GelCube, DisplacerBeast,
// Cat, FrostGiant, Bulette, DrowFemale, DrowMale, DrowRider, the five golems, GhostMale, Kobold,
// KoboldShaman, Lizardman, FireElemental, Gargoyle, Beholder, Thief, Karne, the crypt Orb, GasSpore,
// Wisp, Wolf and Zombie in turn, with their class lumps: models, clips and clip markers), a
// Dragon with its four segments in the middle, and two scripted heroes walking an octagon among
// them and striking the nearest monster every 20 frames, over a builder level, 600 frames a run:
// prints the mean, p99 and max time of a frame, its share of the 16.7 ms frame, max/mean
// (max_over_mean, a figure that no goal judges), and pass_vs_sweeps, the mean frame over the
// time of 200 sweepWorld calls in the same run. Goal: a frame of 200 monsters costs at most as
// much as 200 x 6 world sweeps (about 2.6 in a release build).
#include "audio/anim_sounds.h"
#include "bench/support/frame_times.h"
#include "bench/support/fx_install.h"
#include "bench/support/monster_lumps.h"
#include "bench/support/object_level.h"
#include "camera/camera.h"
#include "creatures/ambient_rat.h"
#include "creatures/bugbear.h"
#include "creatures/creature.h"
#include "creatures/giant_rat.h"
#include "creatures/gnoll.h"
#include "creatures/minotaur.h"
#include "creatures/ogre.h"
#include "creatures/skeleton.h"
#include "creatures/slime.h"
#include "creatures/spider.h"
#include "creatures/umberhulk.h"
#include "creatures/yeti.h"
#include "objects/object_factory.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/vif_model.h"
#include "world/world_sweeps.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/replay/replay.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/world_builder.h"
#include "objects/path_search.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kMonsters = 200;
constexpr int kFrames = 600;
constexpr double kGoal = 6.0;

// An octagon of radius 500 around (900, 900), one side every 75 frames, starting at corner k.
replay::ActorScript heroWalk(int k) {
    replay::ActorScript script;
    for (int side = 0; side < 8; ++side) {
        const float a = 3.14159265f / 4.0f * float((k + side + 1) % 8);
        script.moves.push_back({side * 75, Vec3{900 + 500 * std::cos(a), 900 + 500 * std::sin(a), 0}, 6.0f});
    }
    script.strikes = {{10 + 5 * k, 1 << 30, 20, 30.0f, 1, 3, 20}};
    return script;
}

struct Scene {
    Scene() : install("krux_class_pattern_bench") {
        benchsupport::writeMonsterClassLumps(install.root, false);
        installModelHooks();
        installAnimationClipHooks();
        WorldBuilder b;
        RollingGround ground;
        ground.wallEvery = 5;
        addRollingGround(b, ground);
        world = benchsupport::startObjectLevel(b);
        resetPathSearches();
        playerCount = 2;
        std::memset(playerRecords, 0, sizeof playerRecords);
        for (int i = 0; i < 2; ++i) {
            playerRecords[i].level = 1;
            scripts[i] = heroWalk(4 * i);
            const float a = 3.14159265f * float(i);
            replay::spawnScriptedActor(i, Vec3{900 + 500 * std::cos(a), 900 + 500 * std::sin(a), 0}, 0,
                                       scripts[i], 30000.0f);
        }
        viewFocusPoint = Vec3{900, 900, 0};
        const char* classes[] = {"BugBear",     "Gnoll",      "Umberhulk",  "Minotaur",        "Ogre",
                                 "Yeti",        "Skeleton",   "Slime",      "Spider",          "SmallSpider",
                                 "AmbientRat",  "GiantRat",   "GelCube",    "DisplacerBeast",  "Cat",
                                 "FrostGiant",  "Bulette",    "DrowFemale", "DrowMale",        "DrowRider",
                                 "BlackSteelGolem", "BrassGolem", "BronzeGolem", "OnyxGolem", "SteelGolem",
                                 "GhostMale",   "Kobold",     "KoboldShaman", "Lizardman",     "FireElemental",
                                 "Gargoyle",    "Beholder",   "Thief",      "Karne",           "Orb",
                                 "GasSpore",    "Wisp",       "Wolf",       "Zombie"};
        constexpr int kClasses = int(sizeof classes / sizeof classes[0]);
        for (int i = 0; i < kMonsters; ++i) {
            const Vec3 at{float(60 + (i % 20) * 90), float(60 + (i / 20) * 180), 0};
            createObjectByClass(classes[i % kClasses], at, int16_t(i * 997), nullptr);
        }
        // The boss among them: it breathes, snaps, slams and flies over the heroes' octagon.
        createObjectByClass("Dragon", Vec3{900, 900, 0}, 0, nullptr);
    }
    // First member: the installation outlives the objects and lumps.
    benchsupport::FxInstall install;
    std::vector<uint8_t> world;
    replay::ActorScript scripts[2];
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_ClassPatternLogicPass(benchmark::State& state) {
    scene();
    std::vector<double> frames;
    double sweeps = 0, sweepRuns = 0;
    float sink = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            for (PlayerRecord& r : playerRecords) r.hitPoints = 30000;
            // One frame of play logic: the view on the heroes, the objects, the path searches.
            frames.push_back(benchSeconds([&] { replay::runReplayFrame(); }));
        }
        sweeps += benchSeconds([&] {
            for (int i = 0; i < kMonsters; ++i) {
                Vec3 p{float(30 + (i * 37) % 1800), float(30 + (i * 53) % 1800), 30};
                Vec3 d{120, 80, 0};
                sink += sweepWorld(currentWorld, &p, &d, 1.0f, 3);
            }
        });
        sweepRuns += 1;
    }
    benchmark::DoNotOptimize(sink);
    const benchsupport::FrameTimes t = benchsupport::frameTimes(std::move(frames));
    benchsupport::reportFrameTimes(state, t);
    state.counters["frame_share"] = t.mean * 60.0;
    state.counters["max_over_mean"] = t.mean > 0 ? t.worst / t.mean : 0;
    reportRatio(state, double(t.count), PerUnit::Microseconds, "pass", t.total, "sweeps",
                sweeps / sweepRuns * double(t.count), kGoal);
}
BENCHMARK(BM_ClassPatternLogicPass)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
