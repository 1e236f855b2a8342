/*
 * Starts the real renderer on a hidden SDL window, times single game-thread frames, and sets up
 * the sample installation for the frame benchmarks. startRenderer has to run first. It makes the
 * GL context current, loads GLEW, starts the renderer and the shadow texture, and returns the
 * global device that the other calls take. timedFrame samples the ring's write pointer and the
 * thread's allocation count around one drawn replay frame and adds the differences to the caller's
 * RingBytes. SampleInstallScene clears the current objects and lumps and writes the installation
 * into a per-process scratch folder that becomes the working directory, and enterLevel then
 * changes into its levels.
 */
#include "bench/frame/frame_scene.h"

#include "anim/anim_pose.h"
#include "audio/anim_sounds.h"
#include "audio/sound_system.h"
#include "bench/support/bench_timing.h"
#include "bench/support/gl_bench.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"
#include "objects/object_tasks.h"
#include "objects/path_search.h"
#include "play/play_state.h"
#include "player/player_record.h"
#include "port/mem/heap.h"
#include "port/thread/main_thread.h"
#include "port/window/platform_window.h"
#include "render/floor_sprites.h"
#include "render/model_shadow.h"
#include "render/renderer.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "tests/support/level_load_state.h"
#include "tests/support/replay/replay.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/sample_installation.h"
#include "world/world_block.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <unistd.h>

namespace framebench {

using namespace testsupport;

GlDevice* startRenderer(const char* title, const std::filesystem::path& installFolder) {
    // The main thread object is created only when none exists yet.
    if (!MainThread::s_pInstance) createMainThread();
    benchsupport::turnOffDriverShaderCache();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    // Never destroyed: the render thread holds its lock until the process ends.
    auto* window = new PlatformWindow();
    window->window = SDL_CreateWindow(title, 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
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

double timedFrame(GlDevice* device, RingBytes& ring) {
    // Every record is topped up before each frame, so the heroes' hit points are restored to
    // 30,000 however long the run lasts.
    for (PlayerRecord& r : playerRecords) r.hitPoints = 30000;
    const uint32_t* before = device->ring.writePos.load();
    const uint64_t allocated = threadAllocationCount();
    const double seconds = benchSeconds([] { replay::runDrawnReplayFrame(); });
    const uint32_t* after = device->ring.writePos.load();
    ring.allocations += double(threadAllocationCount() - allocated);
    ++ring.timed;
    // The write position is a 32-bit word pointer, so 100 words written is 400 bytes. A frame
    // where the pointer went backwards wrapped the ring, so it is left out of bytes and frames but
    // still counted in timed and allocations.
    if (after >= before) {
        ring.bytes += double(after - before) * 4;
        ++ring.frames;
    }
    presentFrame(kPresentNoSwap | kPresentNoEvents);
    return seconds;
}

SampleInstallScene::SampleInstallScene(GlDevice* renderer, const std::string& name) : device(renderer) {
    if (!device) return;
    // Freeing lumps ends the sounds and effects that play their clips, as in the game (the
    // sound layer's hook; the benchmarks play no sound).
    engineHooks.stopAllSounds = &stopAllSounds;
    // The objects and lumps before go: the sample's lumps of the same names load anew.
    destroyAllObjects();
    resetPathSearches();
    unloadAllLumps();
    loadedLumps = LoadedLumpTable{};
    resetDiscReader();
    // The process id in the name keeps concurrent runs from sharing one folder.
    root = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    if (!writeSampleInstallation(root)) {
        // Nulling device is how callers see the failure; root is already set, so the destructor
        // still removes the partly written folder.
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

SampleInstallScene::~SampleInstallScene() {
    // Root is empty only when the constructor returned before naming the folder. The error_code
    // overload keeps a failed removal from throwing out of the destructor.
    if (root.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

bool SampleInstallScene::enterLevel(const char* level) {
    if (!device) return false;
    replay::ReplaySeams seams = replay::levelSeams(level);
    seams.playerCount = 2;
    // Every entry of playerRecords is set, not just the two players counted in seams.
    for (PlayerRecord& r : playerRecords) {
        r.level = 1;
        r.hitPoints = 30000;
    }
    if (!replay::enterReplayLevel(level, seams, replay::ReplayHeroes::Scripted)) return false;
    resetPathSearches();
    return true;
}

} // namespace framebench
