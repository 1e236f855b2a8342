// The sample boss arenas' worst frames: "icecave" with the Dragon breathing frost and ice
// boulders, then flying and dropping falling ice; "arena" with Eldrith in her third stage
// (grown twice, beam, sword rain and combos); "mine" with Lroderora summoning skeletons around
// her. Each arena is written by the sample-data program, entered through the real level change
// on the renderer the busy frame started (started here when this file's benchmarks run
// alone), two scripted heroes fighting the boss; the boss is held in its worst phase while
// kFrames frames of the game thread are timed as the busy frame times them. Prints the mean,
// p99 and max frame in µs, their share of the 1 ms budget (frame_share_of_budget,
// max_share_of_budget) and frame_vs_budget, the mean frame over the budget. Goal: at most 1.
#include "anim/anim_pose.h"
#include "audio/anim_sounds.h"
#include "bench/support/bench_timing.h"
#include "bench/support/fx_install.h"
#include "bench/support/gl_bench.h"
#include "camera/camera.h"
#include "creatures/creature.h"
#include "creatures/dragon.h"
#include "creatures/eldrith.h"
#include "creatures/lroderora.h"
#include "audio/sound_system.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "objects/path_search.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/thread/main_thread.h"
#include "port/window/platform_window.h"
#include "render/floor_sprites.h"
#include "render/model_shadow.h"
#include "render/renderer.h"
#include "render/vif_model.h"
#include "render/world_draw.h"
#include "script/game_vars.h"
#include "tests/support/level_load_state.h"
#include "tests/support/replay/replay.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/sample_installation.h"
#include "world/world_block.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace testsupport;

namespace {

constexpr int kSettleFrames = 120;
constexpr int kFrames = 300;
constexpr double kBudgetSeconds = 0.001;

// The renderer the busy frame started, or one started here as it starts it.
GlDevice* sharedRenderer(std::unique_ptr<benchsupport::FxInstall>& own) {
    if (PlatformWindow::s_pInstance) return gDevice;
    own = std::make_unique<benchsupport::FxInstall>("krux_arena_bench");
    if (!MainThread::s_pInstance) createMainThread();
    benchsupport::turnOffDriverShaderCache();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    // Never destroyed: the render thread holds its lock until the process ends.
    auto* window = new PlatformWindow();
    window->window = SDL_CreateWindow("krux arenas", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window->window) return nullptr;
    window->context = SDL_GL_CreateContext(window->window);
    if (!window->context) return nullptr;
    SDL_GL_MakeCurrent(window->window, window->context);
    const GLenum glew = glewInit();
    if (glew != GLEW_OK && glew != 4) return nullptr; // EGL: entry points loaded all the same
    window->renderWidth = window->windowWidth = 640;
    window->renderHeight = window->windowHeight = 480;
    window->windowLock.enter();
    PlatformWindow::s_pInstance = window;
    testsupport::writeShaderFiles(own->root);
    if (!initRenderer()) return nullptr;
    initAnimationPools();
    if (!initShadowTexture()) return nullptr;
    return gDevice;
}

// One frame of the game thread, timed as the busy frame times it, then handed over.
double timedFrame() {
    for (PlayerRecord& r : playerRecords) r.hitPoints = 30000;
    const double seconds = benchSeconds([] {
        camera();
        replay::runReplayFrame();
        drawWorld();
        drawObjects();
        drawDeferredObjects();
        flushDeferredWorldObjects();
    });
    presentFrame(kPresentNoSwap | kPresentNoEvents);
    return seconds;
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
    ArenaScene() {
        device = sharedRenderer(own);
        if (!device) return;
        engineHooks.stopAllSounds = &stopAllSounds;
        destroyAllObjects();
        resetPathSearches();
        unloadAllLumps();
        loadedLumps = LoadedLumpTable{};
        resetDiscReader();
        root = std::filesystem::temp_directory_path() / ("krux_arena_sample_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        if (!testsupport::writeSampleInstallation(root)) {
            device = nullptr;
            return;
        }
        std::filesystem::current_path(root);
        installWorldHooks();
        installModelHooks();
        installAnimationClipHooks();
        prepareLevelLoad();
        currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
        resetGameVarsForNewGame();
        initFloorSprites();
    }
    ~ArenaScene() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Enters the arena with two scripted heroes standing in front of the boss at `boss`,
    // striking it.
    bool enter(const char* level, const Vec3& boss) {
        if (!device) return false;
        replay::ReplaySeams seams;
        const LevelParams& row = findLevelParams(level);
        seams.levelGrade = row.levelGrade;
        seams.levelFlags = row.levelFlags;
        seams.playerCount = 2;
        for (PlayerRecord& r : playerRecords) {
            r.level = 1;
            r.hitPoints = 30000;
        }
        if (!replay::enterReplayLevel(level, seams, replay::ReplayHeroes::Scripted)) return false;
        resetPathSearches();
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

    std::unique_ptr<benchsupport::FxInstall> own;
    GlDevice* device = nullptr;
    std::filesystem::path root;
    replay::ActorScript scripts[2];
};

ArenaScene& arenaScene() {
    static ArenaScene s;
    return s;
}

// Settles, then times kFrames frames, `hold` keeping the boss in its phase before each frame.
void timeArena(benchmark::State& state, const std::function<void()>& hold) {
    for (int f = 0; f < kSettleFrames; ++f) {
        hold();
        timedFrame();
    }
    std::vector<double> frames;
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f) {
            hold();
            frames.push_back(timedFrame());
        }
    std::sort(frames.begin(), frames.end());
    double total = 0;
    for (double f : frames) total += f;
    const double mean = frames.empty() ? 0 : total / double(frames.size());
    const double p99 = frames.empty() ? 0 : frames[size_t(double(frames.size() - 1) * 0.99)];
    const double worst = frames.empty() ? 0 : frames.back();
    state.counters["frame_mean_us"] = mean * 1e6;
    state.counters["frame_p99_us"] = p99 * 1e6;
    state.counters["frame_max_us"] = worst * 1e6;
    state.counters["frame_share_of_budget"] = mean / kBudgetSeconds;
    state.counters["max_share_of_budget"] = worst / kBudgetSeconds;
    reportRatio(state, double(frames.size()), PerUnit::Microseconds, "frame", total, "budget",
                kBudgetSeconds * double(frames.size()), 1.0);
}

bool ready(benchmark::State& state, const char* level, const Vec3& boss) {
    ArenaScene& s = arenaScene();
    if (!s.device) {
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
