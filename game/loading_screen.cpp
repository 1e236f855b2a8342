// The loading-screen thread and its stop handshake.
#include "game/loading_screen.h"

#include "engine/engine_state.h"
#include "play/play_state.h"
#include "engine/render_lock.h"
#include "engine/disc/disc_reader.h"
#include "frontend/disk_error_screen.h"
#include "gfx/device.h"
#include "input/pad_state.h"
#include "port/winemu/windows_thread.h"
#include "render/view.h"
#include "render/frame.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "kot/system/bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

std::atomic<uint8_t> loadStopByte{0};
std::atomic<int32_t> loadFadeFrames{0};
std::atomic<int32_t> loadingFramesDrawn{0};
std::atomic<int32_t> loadingFadeFramesDrawn{0};

namespace {

constexpr uint32_t kLoadingStackBytes = 0xF000;
constexpr int32_t kFadeEnd = 30;
constexpr uint32_t kEndFrameNoWait = kPresentNoWait;

// The thread is made by the first start and then waits for each next start on `loadingGo`:
// a thread made per load cost the level loader the new thread's first turn on a processor
// (the start handshake), milliseconds on a busy machine.
WINEMU::WindowsThread* loadingThread = nullptr;
WINEMU::WindowsEvent* loadingGo = nullptr;
std::atomic<bool> loadingQuit{false};

// A fixed view 496 units in front of the model, turned by a fixed angle.
const float kLoadingTransform[12] = {0.94f, 0.0f, -0.34f, 0.0f, 1.0f, 0.0f,
                                     0.34f, 0.0f, 0.94f,  0.0f, 0.0f, 496.0f};

// The sparks are placed in the loading view's own space: the particles see it through an
// identity camera.
const Matrix43 kLoadingCamera = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
EmitterDef* const kLoadingSparkEmitters[2] = {&loadingScreenSparkEmitter, &loadingScreenRiseEmitter};

float uniform(LoadingSparks& s) {
    s.seed = s.seed * 1664525u + 1013904223u;
    return float(s.seed >> 16) * (1.0f / 65536.0f);
}

int32_t noVertices(const uint8_t*, const LoadingVertex**) { return 0; }

void drawLoadingFrame(LoadingSparks& sparks, int32_t framesDrawn) {
    RenderLockScope lock;
    // Without a device (level tests) the frames are counted, not drawn.
    const bool drawing = gDevice != nullptr;
    if (drawing) beginFrame();
    const int32_t fade = loadFadeFrames.load();
    if (fade == 0) {
        const LoadingVertex* vertices = nullptr;
        const int32_t count = loadingModel ? loadingModelVertices(loadingModel, &vertices) : 0;
        emitLoadingSparks(sparks, vertices, count, kLoadingTransform);
    } else {
        loadFadeFrames.fetch_add(1);
        loadingFadeFramesDrawn.fetch_add(1);
    }
    const float alpha =
        std::max(0.0f, std::min(1.0f, float(framesDrawn) * 0.01f) - float(loadFadeFrames.load()) * 0.1f);
    if (!drawing) return;
    if (loadingModel) {
        // The loading view has no camera: the model's placement goes straight to the projection.
        Matrix43 placed;
        std::memcpy(placed.m, kLoadingTransform, sizeof placed.m);
        Matrix44 matrix;
        mulMatrix43by44(matrix, placed, projectionMatrix);
        drawLoadingModel(loadingModel, loadingTexture, matrix, alpha);
    }
    updateParticles();
    renderParticles(kLoadingCamera);
    updatePadStates();
    endFrame(kEndFrameNoWait);
}

} // namespace

int32_t (*loadingModelVertices)(const uint8_t*, const LoadingVertex**) = noVertices;

int32_t loadingVerticesOfModel(const uint8_t* model, const LoadingVertex** out) {
    // Only the loading-screen thread asks, holding the render lock.
    static const uint8_t* cachedData = nullptr;
    static std::vector<LoadingVertex> converted;
    int32_t count = 0, stride = 0;
    const uint8_t* data = model ? modelVertices(model, &count, &stride) : nullptr;
    if (!data || count <= 0) {
        *out = nullptr;
        return 0;
    }
    if (data != cachedData || converted.size() != size_t(count)) {
        converted.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* v = data + size_t(i) * size_t(stride);
            // Position (three int16 in 1/16 units), then normal and texture coordinates; the
            // skin weights start at byte 16. A weight that is not finite scatters nothing.
            const float weight = KOT::loadF32LE(v + 16);
            converted[size_t(i)] = LoadingVertex{int16_t(KOT::loadU16LE(v)), int16_t(KOT::loadU16LE(v + 2)),
                                                 int16_t(KOT::loadU16LE(v + 4)),
                                                 std::isfinite(weight) ? weight : 0.0f};
        }
        cachedData = data;
    }
    *out = converted.data();
    return count;
}

int32_t emitLoadingSparks(LoadingSparks& s, const LoadingVertex* vertices, int32_t count,
                          const float t[12]) {
    s.front += 10.0f;
    s.chance = std::min(s.chance + 0.004f, 0.4f);
    if (!vertices || count <= 0) return 0;
    const Vec3 base{0.0f, 0.0f, 2.0f};
    int32_t emitted = 0;
    for (int emitter = 0; emitter < 2; ++emitter) {
        for (int32_t budget = emitter == 0 ? 900 : 236; budget > 0; --budget) {
            const LoadingVertex& v = vertices[std::min(count - 1, int32_t(uniform(s) * float(count)))];
            const float x = float(v.x) / 16.0f, y = float(v.y) / 16.0f, z = float(v.z) / 16.0f;
            const float beyond = std::max(0.0f, x - s.front);
            if (emitter == 1 && beyond > 0.0f) {
                budget -= 4; // a skipped vertex costs five of the budget
                continue;
            }
            if (uniform(s) * s.chance + 0.01f * beyond >= 1.0f) continue;
            const float jitter = v.weight * (uniform(s) - 0.5f);
            const float px = x + jitter, py = y + jitter, pz = z + jitter;
            const Vec3 at{px * t[0] + py * t[3] + pz * t[6] + t[9], px * t[1] + py * t[4] + pz * t[7] + t[10],
                          px * t[2] + py * t[5] + pz * t[8] + t[11]};
            const Vec3 velocity{base.x + (uniform(s) * 2.0f - 1.0f) * 5.3f,
                                base.y + (uniform(s) * 2.0f - 1.0f) * 5.3f,
                                base.z + (uniform(s) * 2.0f - 1.0f) * 5.3f};
            emitParticle(kLoadingSparkEmitters[emitter], at, velocity, 0.0f);
            ++emitted;
        }
    }
    return emitted;
}

namespace {

// One showing: from a start to the answer of its stop.
void showLoadingScreen() {
    {
        RenderLockScope lock;
        blackFrames = 4;
    }
    // The console bound this thread to its third processor (affinity mask 4). Here the
    // scheduler places it: bound to one processor, each showing's start paid a wake-up across
    // processors (35 µs of a 1 ms level load) and, on a busy machine, the thread waited for that
    // one processor's turn while the main thread waited for it.
    LoadingSparks sparks;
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
}

} // namespace

uint32_t loadingScreenThread(void*) {
    // Started by the level load on the main thread, which works on meanwhile: on a busy
    // machine each start (and each frame's wake-up) took the main thread's processor.
    WINEMU::runAsBackgroundThread();
    for (;;) {
        WINEMU::waitHandle(loadingGo, 0xFFFFFFFFu);
        if (loadingQuit.load()) return 0;
        showLoadingScreen();
    }
}

void closeLoadingScreenThread() {
    if (!loadingThread) return;
    // A showing in progress runs to its stop first.
    loadingQuit.store(true);
    loadingGo->set();
    WINEMU::waitHandle(loadingThread, 0xFFFFFFFFu);
    WINEMU::closeHandle(loadingThread);
    loadingThread = nullptr;
    WINEMU::closeHandle(loadingGo);
    loadingGo = nullptr;
}

// While this thread runs, it and the main thread share frame state only under the render
// lock. The thread draws each frame holding it; the main thread writes (or reads) what those
// frames touch only while it holds the lock too: the level's look (flags, background greys),
// the camera, the settle count, the pad states, the draw list, particles, fade and black
// frames. The handshake words, loadingScreenActive and the frame counter are atomics.
void startLoadingScreen() {
    if (loadingScreenActive.load()) return;
    // The screen is black from here: what the last frame left undrawn is not drawn.
    dropPendingBuckets();
    loadingScreenActive.store(1);
    loadStopByte.store(0);
    loadFadeFrames.store(0);
    loadingFramesDrawn.store(0);
    loadingFadeFramesDrawn.store(0);
    // On purpose one thread, made once and woken per showing, not one per load: a fresh
    // thread's first turn held the load up on a busy machine; each showing starts afresh.
    if (!loadingThread) {
        loadingGo = WINEMU::createEvent();
        loadingQuit.store(false);
        loadingThread = WINEMU::createThread(nullptr, kLoadingStackBytes, loadingScreenThread, nullptr);
        // The requested priority (4) is outside what the platform takes: normal priority.
        if (!loadingThread) {
            WINEMU::closeHandle(loadingGo);
            loadingGo = nullptr;
            loadStopByte.store(2);
            return;
        }
    }
    loadingGo->set();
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
