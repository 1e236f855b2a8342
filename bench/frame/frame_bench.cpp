// The busy frame: a builder level with 900 placed objects (200 monsters of the pattern's
// classes with their class lumps, every model a skinned box, 660 physics props, and 40 torches,
// camp fires, fire pots and oil lamps with their lights and flame particles) and two scripted
// heroes walking among the monsters and striking them, drawn through the renderer started for
// real (its render thread executes the frames handed over with OpenGL current). After 300
// settle frames the game thread's work of a frame is timed: the frame's tasks in their order
// (the follow camera, the logic pass with runObjects and the path searches, the world, the
// object grid walk, the held-back draws) up to the last command written to the ring. The
// present that hands a frame over is outside the timing (it may wait for the render thread).
// Prints the mean, median, p99 and max frame in µs, the share of the 16.7 ms frame and the
// ring bytes a frame wrote (ring_bytes), the blocks the game thread allocated in a frame
// (allocations: 0 once settled); frame_vs_budget is the mean frame over the game
// thread's budget of 1 ms. Goal: at most 1.
// The busy level runs a second time with half the processors kept busy by spinning threads
// the benchmark starts itself (counted in "background_threads"), as on a player's machine
// busy with other work.
// Straight-line cost: the busy level again at 100, 200, 400 and 800 creatures, the props and
// lights scaled with them and the ground grown to keep the busy level's crowding, each timed
// as above; per_creature_us is a frame over its creatures, and the largest population's
// per-creature cost over that of 100 has the goal at most 1.3. The object pools hold 928
// objects: a population they cannot take is made as far as they go ("creatures" counts it).
// The sample installation's levels ("tutor", the level of every pattern class, "cuttown",
// where a new game starts, and "cellar1", where its hero fights) are the second input: written
// by the sample-data program, entered through the real level change on the same renderer,
// every creature set chasing the nearer of two scripted heroes, then timed the same way.
#include "anim/anim_pose.h"
#include "audio/anim_sounds.h"
#include "bench/frame/frame_scene.h"
#include "bench/support/background_load.h"
#include "bench/support/frame_times.h"
#include "bench/support/fx_install.h"
#include "bench/support/gl_bench.h"
#include "bench/support/monster_lumps.h"
#include "bench/support/object_level.h"
#include "camera/camera.h"
#include "render/view.h"
#include "creatures/ambient_rat.h"
#include "creatures/bugbear.h"
#include "creatures/gnoll.h"
#include "creatures/minotaur.h"
#include "creatures/ogre.h"
#include "creatures/skeleton.h"
#include "creatures/slime.h"
#include "creatures/spider.h"
#include "creatures/umberhulk.h"
#include "creatures/yeti.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "gfx/device.h"
#include "gfx/device_core.h"
#include "objects/object_factory.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/ph_prop.h"
#include "props/light_props.h"
#include "render/vif_model.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/replay/replay.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kMonsters = 200;
constexpr int kProps = 660; // with the monsters and lights, as many objects as the pools take
constexpr int kLightProps = 40;
constexpr int kSettleFrames = 300;
constexpr int kFrames = 300;
constexpr double kBudgetSeconds = 0.001;

// An octagon of radius 500 around the middle, one side every 75 frames, starting at corner k;
// a strike at the nearest monster every 20 frames.
replay::ActorScript heroWalk(int k, const Vec3& middle) {
    replay::ActorScript script;
    for (int side = 0; side < 8; ++side) {
        const float a = 3.14159265f / 4.0f * float((k + side + 1) % 8);
        script.moves.push_back(
            {side * 75, Vec3{middle.x + 500 * std::cos(a), middle.y + 500 * std::sin(a), 0}, 6.0f});
    }
    script.strikes = {{10 + 5 * k, 1 << 30, 20, 30.0f, 1, 3, 20}};
    return script;
}

int countObjects() {
    int n = 0;
    forEachObject([](GameObject*, void* count) { ++*static_cast<int*>(count); }, &n);
    return n;
}

// What a busy level holds: monsters of the pattern's classes, physics props and flames.
struct Population {
    int monsters = kMonsters, props = kProps, lights = kLightProps;
};

// What populate made of a population.
struct Placed {
    int creatures = 0, objects = 0;
};

struct Scene {
    Scene() : install("krux_frame_bench") {
        device = framebench::startRenderer("krux frame", install.root);
        if (!device) return;
        // "fx.lmp" went into the installation's arena before the renderer made the block heap
        // every later lump takes: loaded again there, so that freeing it frees it where it is.
        loadedLumps = LoadedLumpTable{};
        resetDiscReader();
        requireLump("fx.lmp");
        benchsupport::writeMonsterClassLumps(install.root, true);
        installModelHooks();
        installAnimationClipHooks();
        // A skinned box, its buffers made on the device as a lump's model would have them.
        model = skinnedBoxModel().build();
        fixUpModel(model.data(), int32_t(model.size()));
        startLevel(12);
        placed = populate(Population{}, 1800.0f);
    }

    // A rolling ground of tiles x tiles cells of 160 units made the current world.
    void startLevel(int tiles) {
        WorldBuilder b;
        RollingGround ground;
        ground.wallEvery = 5;
        ground.tiles = tiles;
        addRollingGround(b, ground);
        world = benchsupport::startObjectLevel(b);
        resetPathSearches();
    }

    // The busy level's layout on a square of `side` units: heroes walking an octagon around
    // its middle, monsters, props and flames each on their own lattice over the square.
    Placed populate(const Population& pop, float side) {
        const float middle = side / 2;
        playerCount = 2;
        std::memset(playerRecords, 0, sizeof playerRecords);
        for (int i = 0; i < 2; ++i) {
            playerRecords[i].level = 1;
            scripts[i] = heroWalk(4 * i, Vec3{middle, middle, 0});
            const float a = 3.14159265f * float(i);
            replay::spawnScriptedActor(i, Vec3{middle + 500 * std::cos(a), middle + 500 * std::sin(a), 0},
                                       0, scripts[i], 30000.0f);
        }
        viewFocusPoint = Vec3{middle, middle, 0};
        const char* classes[] = {"BugBear",  "Gnoll",    "Umberhulk", "Minotaur",    "Ogre",       "Yeti",
                                 "Skeleton", "Slime",    "Spider",    "SmallSpider", "AmbientRat", "Thief",
                                 "Karne",    "Orb",      "GasSpore",  "Wisp",        "Wolf",       "Zombie"};
        constexpr int kClasses = int(sizeof classes / sizeof classes[0]);
        Placed made;
        // The busy level's own spacing (20 monsters a row 90 apart, rows 180 apart; 35 props
        // a row 50 apart, rows 85 apart; 8 flames a row 220 apart, rows 360 apart) over a
        // square `side / 1800` times as wide.
        const float scale = side / 1800.0f;
        const int monstersPerRow = std::max(1, int(std::lround(20 * scale)));
        for (int i = 0; i < pop.monsters; ++i) {
            const Vec3 at{float(60 + (i % monstersPerRow) * 90), float(60 + (i / monstersPerRow) * 180), 0};
            made.creatures += createObjectByClass(classes[i % kClasses], at, int16_t(i * 997), nullptr) != nullptr;
        }
        const int propsPerRow = std::max(1, int(std::lround(35 * scale)));
        for (int i = 0; i < pop.props; ++i) {
            const Vec3 at{float(40 + (i % propsPerRow) * 50), float(100 + (i / propsPerRow) * 85), 40};
            PhProp* p = createPooledObject<PhProp>(&at, nullptr, nullptr, nullptr, uint64_t(7),
                                                   PropCreate::Burst, nullptr);
            if (!p) continue;
            p->model = model.data(); // stands in for a loaded entry
            p->modelSize = int32_t(model.size());
            p->initPhysics(PropCreate::Burst);
        }
        // Flames with their lights among the props, drawn and animated while in view.
        const char* lights[] = {"Torch", "Campfire", "Firepot", "OilLamp", "Lantern"};
        const int lightsPerRow = std::max(1, int(std::lround(8 * scale)));
        for (int i = 0; i < pop.lights; ++i) {
            const Vec3 at{float(100 + (i % lightsPerRow) * 220), float(100 + (i / lightsPerRow) * 360), 60};
            createObjectByClass(lights[i % 5], at, 0, nullptr);
        }
        made.objects = countObjects();
        resetCamera();
        for (int f = 0; f < kSettleFrames; ++f) frame();
        return made;
    }

    double frame() { return framebench::timedFrame(device, ring); }

    // First member: the installation outlives the objects and lumps.
    benchsupport::FxInstall install;
    GlDevice* device = nullptr;
    framebench::RingBytes ring;
    std::vector<uint8_t> world, model;
    replay::ActorScript scripts[2];
    Placed placed;
};

Scene& scene() {
    static Scene s;
    return s;
}

// Times kFrames frames per iteration and reports them against the 1 ms budget.
template <class Frame>
void timeFrames(benchmark::State& state, framebench::RingBytes& ring, Frame&& frame) {
    ring = framebench::RingBytes{};
    const benchsupport::FrameTimes t = benchsupport::frameTimes(benchsupport::timeFrames(state, kFrames, frame));
    benchsupport::reportFrameTimes(state, t);
    state.counters["frame_p50_us"] = t.p50 * 1e6;
    state.counters["frame_share"] = t.mean * 60.0;
    state.counters["ring_bytes"] = ring.perFrame();
    state.counters["allocations"] = ring.timed > 0 ? ring.allocations / ring.timed : 0;
    state.counters["objects"] = double(countObjects());
    benchsupport::reportFrameVsBudget(state, t, kBudgetSeconds);
}

void BM_BusyFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.device) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    timeFrames(state, s.ring, [&] { return s.frame(); });
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// The busy level with half the processors kept busy.
void BM_BusyFrameUnderHalfLoad(benchmark::State& state) {
    Scene& s = scene();
    if (!s.device) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    BackgroundLoad background(std::max(1u, std::thread::hardware_concurrency() / 2));
    timeFrames(state, s.ring, [&] { return s.frame(); });
    state.counters["background_threads"] = double(background.threads());
}
BENCHMARK(BM_BusyFrameUnderHalfLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

// The busy level rebuilt with `creatures` monsters, the props and flames in the busy level's
// proportion, on ground grown to keep its crowding; the mean frame in seconds.
double scaledMeanFrame(Scene& s, int creatures, Placed& made) {
    destroyAllObjects();
    const float side = 1800.0f * std::sqrt(float(creatures) / float(kMonsters));
    s.startLevel(int(std::ceil((side + 120.0f) / 160.0f)));
    made = s.populate(Population{creatures, creatures * kProps / kMonsters, creatures * kLightProps / kMonsters}, side);
    double total = 0;
    for (int f = 0; f < kFrames; ++f) total += s.frame();
    return total / kFrames;
}

// Per-creature frame cost at 100, 200, 400 and 800 creatures; the ratio is that at 800 over
// that at 100.
void BM_BusyFrameScaling(benchmark::State& state) {
    Scene& s = scene();
    if (!s.device) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    constexpr int kSizes[] = {100, 200, 400, 800};
    double perCreature[4] = {}, mean[4] = {};
    Placed made[4];
    for (auto _ : state)
        for (int i = 0; i < 4; ++i) {
            mean[i] = scaledMeanFrame(s, kSizes[i], made[i]);
            perCreature[i] = mean[i] / std::max(1, made[i].creatures);
        }
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(kSizes[i]);
        state.counters["creatures_" + n] = made[i].creatures;
        state.counters["objects_" + n] = made[i].objects;
        state.counters["frame_us_" + n] = mean[i] * 1e6;
        state.counters["per_creature_us_" + n] = perCreature[i] * 1e6;
    }
    reportRatio(state, 1, PerUnit::Microseconds, "per_creature_at_800", perCreature[3], "per_creature_at_100",
                perCreature[0], 1.3);
}
BENCHMARK(BM_BusyFrameScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every creature that is not a hero.
template <class F> void eachCreature(F f) {
    forEachObject(
        [](GameObject* o, void* context) {
            if ((o->flags & IsCreature) && !(o->flags & IsHero)) (*static_cast<F*>(context))(static_cast<Creature*>(o));
        },
        &f);
}

// The sample installation on the busy scene's renderer: its levels entered in turn through the
// real level change, the creatures chasing two scripted heroes who walk from creature to
// creature striking.
struct SampleScene {
    // Enters the level (leaving the one before), sets every creature chasing and settles. A
    // repetition goes on in the level it is in, its creatures set chasing again.
    bool enter(const char* level) {
        if (!sample.device) return false;
        if (entered == level) {
            wake();
            return true;
        }
        entered = level;
        if (!sample.enterLevel(level)) return false;
        // The heroes walk together from creature to creature (the follow camera frames both),
        // the second 60 units beside the first.
        std::vector<Vec3> places;
        eachCreature([&](Creature* c) { places.push_back(c->position); });
        if (places.empty()) return false;
        for (int i = 0; i < 2; ++i) {
            scripts[i] = replay::ActorScript{};
            for (size_t k = 0; k < places.size(); ++k)
                scripts[i].moves.push_back({int32_t(k) * 60, Vec3{places[k].x + 60.0f * float(i), places[k].y + 40.0f, 0}, 6.0f});
            scripts[i].strikes = {{10 + 5 * i, 1 << 30, 20, 30.0f, 1, 3, 20}};
            replay::spawnScriptedActor(i, Vec3{places[0].x + 60.0f * float(i), places[0].y + 40.0f, 0}, 0, scripts[i], 30000.0f);
        }
        wake();
        resetCamera();
        for (int f = 0; f < kSettleFrames; ++f) {
            framebench::timedFrame(sample.device, sample.ring);
            if (f % 60 == 0) wake();
        }
        return true;
    }

    // Every creature not fighting already chases the nearer hero.
    void wake() {
        eachCreature([](Creature* c) {
            if (c->hitPoints <= 0 || c->aiState >= AiChase) return;
            GameObject* nearest = nullptr;
            float best = 0;
            for (const PlayerRecord& r : playerRecords) {
                GameObject* hero = r.player;
                if (!hero) continue;
                const float dx = hero->position.x - c->position.x, dy = hero->position.y - c->position.y;
                if (!nearest || dx * dx + dy * dy < best) nearest = hero, best = dx * dx + dy * dy;
            }
            if (!nearest) return;
            c->target.set(nearest);
            c->setState(AiChase);
        });
    }

    int chasing() {
        int n = 0;
        eachCreature([&](Creature* c) { n += c->hitPoints > 0 && c->aiState != AiIdle && c->aiState != AiWander; });
        return n;
    }
    int creatures() {
        int n = 0;
        eachCreature([&](Creature*) { ++n; });
        return n;
    }

    // The busy scene's renderer, pools and particle store; its objects and lumps go.
    framebench::SampleInstallScene sample{scene().device, "krux_frame_sample"};
    std::string entered;
    replay::ActorScript scripts[2];
};

void BM_SampleLevelFrame(benchmark::State& state, const char* level) {
    static SampleScene s;
    if (!s.sample.device) {
        state.SkipWithError("no OpenGL window or no sample installation");
        return;
    }
    if (!s.enter(level)) {
        state.SkipWithError("the sample level did not load");
        return;
    }
    int chasing = 0;
    timeFrames(state, s.sample.ring, [&] {
        const double seconds = framebench::timedFrame(s.sample.device, s.sample.ring);
        chasing += s.chasing();
        return seconds;
    });
    state.counters["creatures"] = double(s.creatures());
    state.counters["creatures_awake"] = double(chasing) / double(kFrames * std::max<int64_t>(1, state.iterations()));
}
BENCHMARK_CAPTURE(BM_SampleLevelFrame, tutor, "tutor")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SampleLevelFrame, cuttown, "cuttown")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SampleLevelFrame, cellar1, "cellar1")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
