// The sample boss arenas' worst frames: "icecave" with the Dragon breathing frost and ice
// boulders, then flying and dropping falling ice; "arena" with Eldrith in her third stage
// (grown twice, beam, sword rain and combos); "mine" with Lroderora summoning skeletons around
// her. Each arena is written by the sample-data program, entered through the real level change
// on the renderer the busy frame started (started here when this file's benchmarks run
// alone), two scripted heroes fighting the boss; the boss is held in its worst phase while
// kFrames frames of the game thread are timed as the busy frame times them. Prints the mean,
// p99 and max frame in µs, their share of the 1 ms budget (frame_share_of_budget,
// max_share_of_budget) and frame_vs_budget, the mean frame over the budget. Goal: at most 1.
#include "bench/frame/frame_scene.h"
#include "bench/support/frame_times.h"
#include "bench/support/fx_install.h"
#include "camera/camera.h"
#include "creatures/creature.h"
#include "creatures/dragon.h"
#include "creatures/eldrith.h"
#include "creatures/lroderora.h"
#include "gfx/device.h"
#include "objects/object_grid.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/window/platform_window.h"
#include "script/game_vars.h"
#include "tests/support/replay/replay.h"
#include "tests/support/replay/scripted_actor.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

using namespace testsupport;

namespace {

constexpr int kSettleFrames = 120;
constexpr int kFrames = 300;
constexpr double kBudgetSeconds = 0.001;

// The renderer the busy frame started, or one started here as it starts it.
GlDevice* sharedRenderer(std::unique_ptr<benchsupport::FxInstall>& own) {
    if (PlatformWindow::s_pInstance) return gDevice;
    own = std::make_unique<benchsupport::FxInstall>("krux_arena_bench");
    return framebench::startRenderer("krux arenas", own->root);
}

template <class T> T* firstOf() {
    T* found = nullptr;
    forEachObject(
        [](GameObject* o, void* context) {
            T** out = static_cast<T**>(context);
            if (!*out) *out = dynamic_cast<T*>(o);
        },
        &found);
    return found;
}

struct ArenaScene {
    // Enters the arena with two scripted heroes standing in front of the boss at `boss`,
    // striking it.
    bool enter(const char* level, const Vec3& boss) {
        if (!sample.enterLevel(level)) return false;
        for (int i = 0; i < 2; ++i) {
            const Vec3 at{boss.x + 90.0f + 60.0f * float(i), boss.y - 90.0f, 0};
            scripts[i] = replay::ActorScript{};
            scripts[i].moves = {{0, at, 4.0f}};
            scripts[i].strikes = {{10 + 5 * i, 1 << 30, 20, 30.0f, 1, 3, 20}};
            replay::spawnScriptedActor(i, at, 0, scripts[i], 30000.0f);
        }
        resetCamera();
        return true;
    }

    // First member: the renderer's installation, when started here, outlives the scene.
    std::unique_ptr<benchsupport::FxInstall> own;
    framebench::SampleInstallScene sample{sharedRenderer(own), "krux_arena_sample"};
    replay::ActorScript scripts[2];
};

ArenaScene& arenaScene() {
    static ArenaScene s;
    return s;
}

// Settles, then times kFrames frames, `hold` keeping the boss in its phase before each frame.
void timeArena(benchmark::State& state, const std::function<void()>& hold) {
    framebench::SampleInstallScene& sample = arenaScene().sample;
    const auto frame = [&] {
        hold();
        return framebench::timedFrame(sample.device, sample.ring);
    };
    for (int f = 0; f < kSettleFrames; ++f) frame();
    const benchsupport::FrameTimes t = benchsupport::frameTimes(benchsupport::timeFrames(state, kFrames, frame));
    benchsupport::reportFrameTimes(state, t);
    state.counters["frame_share_of_budget"] = t.mean / kBudgetSeconds;
    state.counters["max_share_of_budget"] = t.worst / kBudgetSeconds;
    benchsupport::reportFrameVsBudget(state, t, kBudgetSeconds);
}

bool ready(benchmark::State& state, const char* level, const Vec3& boss) {
    ArenaScene& s = arenaScene();
    if (!s.sample.device) {
        state.SkipWithError("no OpenGL window or no sample installation");
        return false;
    }
    if (!s.enter(level, boss)) {
        state.SkipWithError("the arena did not load");
        return false;
    }
    return true;
}

// The Dragon breathing at the heroes: every frame he is not breathing he starts again.
void BM_ArenaFrame_DragonBreath(benchmark::State& state) {
    if (!ready(state, "icecave", Vec3{560, 430, 0})) return;
    Dragon* dragon = firstOf<Dragon>();
    if (!dragon) return state.SkipWithError("no Dragon");
    dragon->trigger(1);
    int breathing = 0;
    timeArena(state, [&] {
        if (!dragon->target.get()) dragon->target.set(playerRecords[0].player);
        if (dragon->aiState != kDragonBreath) dragon->setState(kDragonBreath);
        breathing += dragon->breathing ? 1 : 0;
    });
    state.counters["breathing_frames"] = breathing;
}
BENCHMARK(BM_ArenaFrame_DragonBreath)->Unit(benchmark::kMillisecond)->Iterations(1);

// The Dragon in the air over the heroes dropping falling ice: he takes off again whenever he
// has landed.
void BM_ArenaFrame_DragonFallingIce(benchmark::State& state) {
    if (!ready(state, "icecave", Vec3{560, 430, 0})) return;
    Dragon* dragon = firstOf<Dragon>();
    if (!dragon) return state.SkipWithError("no Dragon");
    dragon->trigger(1);
    int flying = 0;
    timeArena(state, [&] {
        if (!dragon->target.get()) dragon->target.set(playerRecords[0].player);
        const int s = dragon->aiState;
        if (s != kDragonFlying && s != kDragonTakeOff && s != kDragonLanding) dragon->setState(kDragonTakeOff);
        flying += dragon->aiState == kDragonFlying ? 1 : 0;
    });
    state.counters["flying_frames"] = flying;
}
BENCHMARK(BM_ArenaFrame_DragonFallingIce)->Unit(benchmark::kMillisecond)->Iterations(1);

// Eldrith released and grown into her third stage, fighting the heroes.
void BM_ArenaFrame_EldrithThirdStage(benchmark::State& state) {
    if (!ready(state, "arena", Vec3{400, 440, 0})) return;
    Eldrith* eld = firstOf<Eldrith>();
    if (!eld) return state.SkipWithError("no Eldrith");
    setGameVar("SLEY_ElBattleInit", 1);
    eld->trigger(0);
    eld->hitPoints = eld->maxHitPoints / 3 + 30;
    // Two growths' worth: the third stage's size, height and model.
    eld->stage = 2;
    eld->drawScale = 2.0f;
    eld->height = 120.0f;
    timeArena(state, [&] {
        if (eld->hitPoints < 100) eld->hitPoints = eld->maxHitPoints / 3 + 30;
        if (!eld->target.get()) eld->target.set(playerRecords[0].player);
    });
    state.counters["boss_stage"] = eld->stage;
}
BENCHMARK(BM_ArenaFrame_EldrithThirdStage)->Unit(benchmark::kMillisecond)->Iterations(1);

// Lroderora released, casting whenever she is not: her summons gather around her.
void BM_ArenaFrame_RoderoraSummons(benchmark::State& state) {
    if (!ready(state, "mine", Vec3{400, 440, 0})) return;
    Lroderora* lili = firstOf<Lroderora>();
    if (!lili) return state.SkipWithError("no Lroderora");
    setGameVar("talkedToRoderora", 1);
    lili->trigger(0);
    int frame = 0;
    timeArena(state, [&] {
        if (!lili->target.get()) lili->target.set(playerRecords[0].player);
        if (lili->hitPoints < 100) lili->hitPoints = 1000;
        lili->summonTimer = lili->clock;
        if (++frame % 45 == 0 && lili->aiState != kLiliCast) lili->setState(kLiliCast);
    });
    int skeletons = 0;
    forEachObject([](GameObject* o, void* n) { *static_cast<int*>(n) += std::string(o->className()) == "Skeleton"; },
                  &skeletons);
    state.counters["summoned"] = skeletons;
}
BENCHMARK(BM_ArenaFrame_RoderoraSummons)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
