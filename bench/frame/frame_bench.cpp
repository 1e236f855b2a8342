// The busy frame: a builder level with 900 placed objects (200 monsters of the pattern's
// classes with their class lumps, every model a skinned box, and 700 physics props) and two scripted
// heroes walking among the monsters and striking them, drawn through the renderer started for
// real (its render thread executes the frames handed over with OpenGL current). After 300
// settle frames the game thread's work of a frame is timed: the frame's tasks in their order
// (the follow camera, the logic pass with runObjects and the path searches, the world, the
// object grid walk, the held-back draws) up to the last command written to the ring. The
// present that hands a frame over is outside the timing (it may wait for the render thread).
// Prints the mean, p99 and max frame in µs, the share of the 16.7 ms frame and the ring bytes
// a frame wrote (ring_bytes); frame_vs_budget is the mean frame over the game thread's budget
// of 1 ms. Goal: at most 1.
// Not yet in it: lights and particle emitters placed on purpose (only what the fights spawn).
#include "anim/anim_pose.h"
#include "audio/anim_sounds.h"
#include "bench/support/fx_install.h"
#include "bench/support/gl_bench.h"
#include "bench/support/monster_lumps.h"
#include "bench/support/object_level.h"
#include "camera/camera.h"
#include "camera/view.h"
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
#include "gfx/device.h"
#include "gfx/device_core.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"
#include "objects/object_factory.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/thread/main_thread.h"
#include "port/window/platform_window.h"
#include "props/ph_prop.h"
#include "render/model_shadow.h"
#include "render/renderer.h"
#include "render/vif_model.h"
#include "render/world_draw.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/replay/replay.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/shader_texts.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"
#include "world/path_search.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kMonsters = 200;
constexpr int kProps = 700;
constexpr int kSettleFrames = 300;
constexpr int kFrames = 300;
constexpr double kBudgetSeconds = 0.001;

// An octagon of radius 500 around (900, 900), one side every 75 frames, starting at corner k;
// a strike at the nearest monster every 20 frames.
replay::ActorScript heroWalk(int k) {
    replay::ActorScript script;
    for (int side = 0; side < 8; ++side) {
        const float a = 3.14159265f / 4.0f * float((k + side + 1) % 8);
        script.moves.push_back(
            {side * 75, Vec3{900 + 500 * std::cos(a), 900 + 500 * std::sin(a), 0}, 6.0f});
    }
    script.strikes = {{10 + 5 * k, 1 << 30, 20, 30.0f, 1, 3, 20}};
    return script;
}

// One hidden window and the renderer started on it for real (its render thread with the
// context current, the game's shader texts from the scratch installation), kept for the whole
// program as in the game. The renderer makes the block heap the level's lumps load into.
GlDevice* startRenderer(const std::filesystem::path& installFolder) {
    if (!MainThread::s_pInstance) createMainThread();
    benchsupport::turnOffDriverShaderCache();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    // Never destroyed: the render thread holds its lock until the process ends.
    auto* window = new PlatformWindow();
    window->window = SDL_CreateWindow("krux frame", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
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
    writeShaderFiles(installFolder);
    if (!initRenderer()) return nullptr;
    initAnimationPools();
    if (!initShadowTexture()) return nullptr;
    return gDevice;
}

int countObjects() {
    int n = 0;
    forEachObject([](GameObject*, void* count) { ++*static_cast<int*>(count); }, &n);
    return n;
}

struct Scene {
    Scene() : install("krux_frame_bench") {
        device = startRenderer(install.root);
        if (!device) return;
        benchsupport::writeMonsterClassLumps(install.root, true);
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
            replay::spawnScriptedActor(i, Vec3{900 + 500 * std::cos(a), 900 + 500 * std::sin(a), 0},
                                       0, scripts[i], 30000.0f);
        }
        viewFocusPoint = Vec3{900, 900, 0};
        const char* classes[] = {"BugBear",  "Gnoll",    "Umberhulk", "Minotaur",    "Ogre",       "Yeti",
                                 "Skeleton", "Slime",    "Spider",    "SmallSpider", "AmbientRat", "Thief",
                                 "Karne",    "Orb",      "GasSpore",  "Wisp",        "Wolf",       "Zombie"};
        constexpr int kClasses = int(sizeof classes / sizeof classes[0]);
        for (int i = 0; i < kMonsters; ++i) {
            const Vec3 at{float(60 + (i % 20) * 90), float(60 + (i / 20) * 180), 0};
            createObjectByClass(classes[i % kClasses], at, int16_t(i * 997), nullptr);
        }
        // A skinned box, its buffers made on the device as a lump's model would have them.
        model = skinnedBoxModel().build();
        fixUpModel(model.data(), int32_t(model.size()));
        for (int i = 0; i < kProps; ++i) {
            const Vec3 at{float(40 + (i % 35) * 50), float(100 + (i / 35) * 85), 40};
            PhProp* p = createPooledObject<PhProp>(&at, nullptr, nullptr, nullptr, uint64_t(7),
                                                   PropCreate::Burst, nullptr);
            p->model = model.data(); // stands in for a loaded entry
            p->modelSize = int32_t(model.size());
            p->initPhysics(PropCreate::Burst);
        }
        resetCamera();
        for (int f = 0; f < kSettleFrames; ++f) frame();
    }

    // One frame of the game thread, then its hand-off to the render thread.
    double frame() {
        for (PlayerRecord& r : playerRecords) r.hitPoints = 30000;
        const uint32_t* before = device->ring.writePos.load();
        const double seconds = benchSeconds([&] {
            // The frame's tasks in their order: the follow camera on the heroes, the logic
            // pass, the world, the objects, the held-back draws.
            camera();
            replay::runReplayFrame();
            drawWorld();
            drawObjects();
            drawDeferredObjects();
            flushDeferredWorldObjects();
        });
        const uint32_t* after = device->ring.writePos.load();
        if (after >= before) ringBytes += double(after - before) * 4;
        ++frames;
        presentFrame(kPresentNoSwap | kPresentNoEvents);
        return seconds;
    }

    // First member: the installation outlives the objects and lumps.
    benchsupport::FxInstall install;
    GlDevice* device = nullptr;
    double ringBytes = 0, frames = 0; // the draw pass's commands, frames that did not wrap
    std::vector<uint8_t> world, model;
    replay::ActorScript scripts[2];
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_BusyFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.device) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    std::vector<double> frames;
    s.ringBytes = s.frames = 0;
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f) frames.push_back(s.frame());
    std::sort(frames.begin(), frames.end());
    double total = 0;
    for (double f : frames) total += f;
    const double mean = frames.empty() ? 0 : total / double(frames.size());
    state.counters["frame_mean_us"] = mean * 1e6;
    state.counters["frame_p99_us"] = frames.empty() ? 0 : frames[size_t(double(frames.size() - 1) * 0.99)] * 1e6;
    state.counters["frame_max_us"] = frames.empty() ? 0 : frames.back() * 1e6;
    state.counters["frame_share"] = mean * 60.0;
    state.counters["ring_bytes"] = s.frames > 0 ? s.ringBytes / s.frames : 0;
    state.counters["objects"] = double(countObjects());
    reportRatio(state, double(frames.size()), PerUnit::Microseconds, "frame", total, "budget",
                kBudgetSeconds * double(frames.size()), 1.0);
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
