// The loading-screen thread and its stop handshake.
#include "frontend/loading_screen.h"

#include "engine/engine_state.h"
#include "engine/play_state.h"
#include "engine/render_lock.h"
#include "engine/disc/disc_reader.h"
#include "frontend/interim/front_end.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"
#include "player/interim/recall.h"
#include "port/winemu/windows_thread.h"
#include "render/frame.h"
#include "render/interim/level_render.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <thread>

std::atomic<uint8_t> loadStopByte{0};
std::atomic<int32_t> loadFadeFrames{0};
std::atomic<int32_t> loadingFramesDrawn{0};
std::atomic<int32_t> loadingFadeFramesDrawn{0};

namespace {

constexpr uint32_t kLoadingStackBytes = 0xF000;
constexpr int32_t kFadeEnd = 30;
constexpr uint32_t kEndFrameNoWait = kPresentNoWait;

WINEMU::WindowsThread* loadingThread = nullptr;

// Processor 2 (mask 4) when there are at least three; otherwise any processor.
void bindToThirdProcessor() {
    if (std::thread::hardware_concurrency() < 3) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(2, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// The sparks draw from their own generator: the main thread creates objects with the shared
// one meanwhile, and replays must not depend on how many frames the loading screen drew.
struct SparkState {
    uint32_t seed = 0x5EED;
    float front = -180.0f; // sweep front in model space, 10 units per frame
    float chance = 0.0f;   // grows by 0.004 per frame up to 0.4

    float uniform() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 16) * (1.0f / 65536.0f);
    }
    void step() {
        front += 10.0f;
        chance = std::min(chance + 0.004f, 0.4f);
    }
};

// A fixed view 496 units in front of the model, turned by a fixed angle.
const float kLoadingTransform[12] = {0.94f, 0.0f, -0.34f, 0.0f, 1.0f, 0.0f,
                                     0.34f, 0.0f, 0.94f,  0.0f, 0.0f, 496.0f};

void drawLoadingFrame(SparkState& sparks, int32_t framesDrawn) {
    RenderLockScope lock;
    // Without a device (level tests) the frames are counted, not drawn.
    const bool drawing = gDevice != nullptr;
    if (drawing) beginFrame();
    const int32_t fade = loadFadeFrames.load();
    if (fade == 0) {
        sparks.step();
        (void)sparks.uniform(); // the emitters take their draws from here with the model
    } else {
        loadFadeFrames.fetch_add(1);
        loadingFadeFramesDrawn.fetch_add(1);
    }
    const float alpha =
        std::max(0.0f, std::min(1.0f, float(framesDrawn) * 0.01f) - float(loadFadeFrames.load()) * 0.1f);
    if (!drawing) return;
    if (loadingModel) drawLoadingModel(loadingModel, loadingTexture, kLoadingTransform, alpha);
    updateParticles();
    renderParticles();
    updatePadStates();
    endFrame(kEndFrameNoWait);
}

} // namespace

uint32_t loadingScreenThread(void*) {
    blackFrames = 4;
    bindToThirdProcessor();
    SparkState sparks;
    int32_t frames = 0;
    while (!(loadStopByte.load() != 0 && loadFadeFrames.load() >= kFadeEnd)) {
        drawLoadingFrame(sparks, frames);
        ++frames;
        loadingFramesDrawn.fetch_add(1);
        if (discErrorPending.load()) runDiskErrorScreen();
        if (gDevice) presentFrame(kPresentHandOffOnly);
        WINEMU::Sleep(1);
    }
    if (gDevice) {
        RenderLockScope lock;
        blackOutScreen();
    }
    loadStopByte.store(2);
    return 0;
}

void closeLoadingScreenThread() {
    if (!loadingThread) return;
    WINEMU::waitHandle(loadingThread, 0xFFFFFFFFu);
    WINEMU::closeHandle(loadingThread);
    loadingThread = nullptr;
}

void startLoadingScreen() {
    if (loadingScreenActive.load()) return;
    loadingScreenActive.store(1);
    loadStopByte.store(0);
    loadFadeFrames.store(0);
    loadingFramesDrawn.store(0);
    loadingFadeFramesDrawn.store(0);
    closeLoadingScreenThread();
    loadingThread = WINEMU::createThread(nullptr, kLoadingStackBytes, loadingScreenThread, nullptr);
    // The requested priority (4) is outside what the platform takes: normal priority.
    if (!loadingThread) loadStopByte.store(2);
}

void stopLoadingScreen() {
    if (loadingScreenActive.load() && loadingThread) {
        loadFadeFrames.store(1);
        loadStopByte.store(1);
        while (loadStopByte.load() == 1) WINEMU::Sleep(1);
    }
    loadingScreenActive.store(0);
    {
        RenderLockScope lock; // the main thread draws again
    }
}
