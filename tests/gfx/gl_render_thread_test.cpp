// The render thread and the frame hand-off on the test window; pixels and state are read
// back on the render thread in callbacks.
#include "gfx/command_opcode.h"
#include "gfx/device.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/render_states.h"
#include "gfx/render_thread.h"
#include "gfx/vertex_buffer.h"
#include "port/input/input_devices.h"
#include "port/input/virtual_controller.h"
#include "port/thread/main_thread.h"
#include "port/winemu/windows_sync.h"
#include "port/winemu/windows_thread.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/command_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <thread>

#include <time.h>

namespace {

using testsupport::RunningDevice;

std::array<uint8_t, 4> g_pixel;
GLfloat g_clearValue[4];
GLboolean g_colourMask[4];

void readBack(void*) {
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, g_pixel.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, g_clearValue);
    glGetBooleanv(GL_COLOR_WRITEMASK, g_colourMask);
}

void renderState(uint32_t state, uint32_t value) {
    uint32_t* header = reserveCommand(gDevice, CmdSetRenderState, 2);
    putWord(gDevice->ring, state);
    putWord(gDevice->ring, value);
    commitCommand(gDevice, header);
}

std::array<uint8_t, 4> rgba(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 0xFF}; }

TEST(GlRenderThread, ClearReadsBackThroughTheRenderThread) {
    RunningDevice d;
    clearTarget(0, nullptr, 0xF0, 0xFF336699u, 1.0f);
    runOnRenderThread(0, readBack, nullptr);
    d.finish();
    EXPECT_EQ(g_pixel, rgba(0x33, 0x66, 0x99));
}

// At the process's end the render thread runs what is left, a frame in flight included, and
// stops; the device stays. A second stop does nothing.
TEST(GlRenderThread, StoppingAtTheEndRunsEverythingWrittenFirst) {
    RunningDevice d;
    static std::atomic<int> ran{0};
    ran = 0;
    runOnRenderThread(0, [](void*) { ++ran; }, nullptr);
    presentFrame(0x08 | 0x10); // handed over: it may still run
    runOnRenderThread(0, [](void*) { ++ran; }, nullptr); // not handed over yet
    stopDeviceThread(d.get());
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(d->renderThread, nullptr);
    EXPECT_EQ(gDevice, d.get());
    stopDeviceThread(d.get());
    stopDeviceThread(nullptr);
}

TEST(GlRenderThread, FirstClearWithTheStartColourLeavesTheClearColour) {
    RunningDevice d;
    runOnRenderThread(0, [](void*) { glClearColor(0.0f, 1.0f, 0.0f, 1.0f); }, nullptr);
    clearTarget(0, nullptr, 0xF0, 0x02020202u, 1.0f);
    runOnRenderThread(0, readBack, nullptr);
    d.finish();
    EXPECT_EQ(g_clearValue[1], 1.0f);
    EXPECT_EQ(g_pixel, rgba(0, 0xFF, 0));
}

TEST(GlRenderThread, ColourClearWithTheMaskClosedAndFlagsZeroAndTiledGpu) {
    RunningDevice d;
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    renderState(67, 0);
    clearTarget(0, nullptr, 0x80, 0xFFFFFFFFu, 1.0f); // one colour bit: all channels
    clearTarget(0, nullptr, 0, 0xFF0000FFu, 1.0f);    // nothing
    clearTarget(0, nullptr, 0x4000, 0xFF00FF00u, 1.0f); // bits 8-15 only: nothing yet
    runOnRenderThread(0, readBack, nullptr);
    d.finish();
    EXPECT_EQ(g_pixel, rgba(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(g_colourMask[0], GL_FALSE);
    EXPECT_EQ(g_colourMask[3], GL_FALSE);
    runOnRenderThread(0, [](void* dev) { static_cast<GlDevice*>(dev)->tiledGpu = 1; }, d.get());
    clearTarget(0, nullptr, 0x4000, 0xFF00FF00u, 1.0f);
    runOnRenderThread(0, readBack, nullptr);
    d.finish();
    EXPECT_EQ(g_pixel, rgba(0, 0xFF, 0));
}

TEST(GlRenderThread, SplitPresentHandsOverOneFrameWithOnePresentCommand) {
    RunningDevice d;
    static std::atomic<int> ran;
    ran = 0;
    const uint32_t frames = d->frameCount;
    uint32_t* from = d->ring.writePos.load();
    runOnRenderThread(0, [](void*) { ++ran; }, nullptr);
    presentFrame(kPresentNoWait);
    EXPECT_EQ(d->frameCount, frames); // written, not handed over
    presentFrame(kPresentHandOffOnly);
    EXPECT_EQ(d->frameCount, frames + 1);
    auto cmds = testsupport::decodeCommands(d->ring, from, d->ring.writePos.load());
    int presents = 0;
    for (auto& c : cmds) presents += c.opcode == CmdPresent;
    EXPECT_EQ(presents, 1);
    d.finish();
    EXPECT_EQ(ran.load(), 1);
}

double threadProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The hand-off returns only once the frame before is done, and the drawing thread sleeps
// through the wait: of a frame the render thread takes 5 or 30 ms over, the waiting thread
// spends under a quarter on a processor (it spends next to nothing; a poll spends it all).
TEST(GlRenderThread, PresentSleepsUntilTheFrameBeforeIsDone) {
    RunningDevice d;
    for (const int renderMilliseconds : {5, 30}) {
        SCOPED_TRACE(testing::Message() << renderMilliseconds << " ms");
        static std::atomic<int> done;
        static int milliseconds;
        done = 0;
        milliseconds = renderMilliseconds;
        runOnRenderThread(0, [](void*) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            done = 1;
        }, nullptr);
        presentFrame(kPresentNoSwap); // hands the slow frame over
        const double before = threadProcessorSeconds();
        presentFrame(kPresentNoSwap | kPresentNoEvents); // returns once it is done
        const double spent = threadProcessorSeconds() - before;
        EXPECT_EQ(done.load(), 1);
        EXPECT_LT(spent, renderMilliseconds * 1e-3 / 4);
    }
}

TEST(GlRenderThread, NoSwapPresentSignalsDoneAndTogglesTheRenderParity) {
    RunningDevice d;
    static uint16_t parityInFrame[2];
    const int64_t swaps = d.window().swapCount;
    runOnRenderThread(0, [](void* dev) {
        parityInFrame[0] = static_cast<GlDevice*>(dev)->ring.renderFrameParity;
    }, d.get());
    presentFrame(kPresentNoSwap);
    runOnRenderThread(0, [](void* dev) {
        parityInFrame[1] = static_cast<GlDevice*>(dev)->ring.renderFrameParity;
    }, d.get());
    presentFrame(kPresentNoSwap);
    presentFrame(kPresentNoSwap); // returns once the frame above is done
    EXPECT_NE(parityInFrame[0], parityInFrame[1]);
    EXPECT_EQ(d.window().swapCount, swaps);
    EXPECT_EQ(d->ring.mainFrameParity, uint16_t((d->frameCount) & 1));
}

TEST(GlRenderThread, FrameDrawnIntoTheWindowSwapsWithoutABlit) {
    RunningDevice d;
    ASSERT_EQ(d->currentColour, &d->windowColourSurface);
    const int64_t swaps = d.window().swapCount;
    presentFrame(0);
    presentFrame(0);
    presentFrame(kPresentNoSwap); // waits for the second swap
    EXPECT_EQ(d.window().swapCount, swaps + 2);
    EXPECT_EQ(d->restorePending, 0);
}

TEST(GlRenderThread, DrawingThreadIsNeverTwoFramesAhead) {
    RunningDevice d;
    static std::atomic<uint32_t> executedFrames;
    executedFrames = 0;
    for (uint32_t frame = 1; frame <= 12; ++frame) {
        runOnRenderThread(0, [](void*) { ++executedFrames; }, nullptr);
        presentFrame(kPresentNoSwap);
        // Frame N is being executed at most; frame N - 1 has finished.
        EXPECT_GE(executedFrames.load() + 1, frame);
    }
}

TEST(GlRenderThread, RenderThreadOwnsTheContextAndTheWindowLock) {
    RunningDevice d;
    static SDL_GLContext seen;
    runOnRenderThread(0, [](void*) { seen = SDL_GL_GetCurrentContext(); }, nullptr);
    d.finish(); // the render thread has taken both by now
    EXPECT_EQ(seen, d.window().context);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    const bool entered = d.window().windowLock.tryEnter();
    EXPECT_FALSE(entered);
    if (entered) d.window().windowLock.leave();
}

// As every taker of the render lock does: take it, then record itself as the drawing thread.
void takeRenderLock(WINEMU::WindowsMutex* lock) {
    WINEMU::waitHandle(lock, 0xFFFFFFFFu);
    becomeDrawingThread();
}

struct LoadingThreadArgs {
    WINEMU::WindowsMutex* lock;
    int32_t drawn;
};

uint32_t loadingFrame(void* p) {
    auto* args = static_cast<LoadingThreadArgs*>(p);
    takeRenderLock(args->lock);
    clearTarget(0, nullptr, 0xF0, 0xFF204060u, 1.0f);
    runOnRenderThread(0, readBack, nullptr);
    presentFrame(kPresentNoWait);
    args->lock->release();
    presentFrame(kPresentHandOffOnly);
    args->drawn = 1;
    return 0;
}

TEST(GlRenderThread, HandOffOffTheMainThreadLeavesSdlEventsQueued) {
    RunningDevice d;
    WINEMU::WindowsMutex* lock = WINEMU::createMutex();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    LoadingThreadArgs args{lock, 0};
    WINEMU::WindowsThread* t = WINEMU::createThread(nullptr, 0, loadingFrame, &args);
    WINEMU::waitHandle(t, 0xFFFFFFFFu);
    WINEMU::closeHandle(t);
    EXPECT_EQ(args.drawn, 1);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
    takeRenderLock(lock); // the main thread draws again
    EXPECT_EQ(d->drawingThread.load(), MainThread::s_pInstance);
    presentFrame(0);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 0);
    lock->release();
    d.finish();
    EXPECT_EQ(g_pixel, rgba(0x20, 0x40, 0x60));
    WINEMU::closeHandle(lock);
}

struct ReleaseArgs {
    VertexBufferHeader* vb;
    uint32_t left;
};

uint32_t releaseElsewhere(void* p) {
    auto* args = static_cast<ReleaseArgs*>(p);
    args->left = releaseResource(&args->vb->resource);
    return 0;
}

TEST(GlRenderThread, ReleaseOffTheDrawingThreadWaitsForTheNextPresent) {
    RunningDevice d;
    VertexBufferHeader* vb = createVertexBuffer(32);
    vb->lockCount = 5;
    static uint32_t seen;
    seen = 0;
    // Queued before the release; runs only after the frame is handed over.
    runOnRenderThread(0, [](void* h) { seen = static_cast<VertexBufferHeader*>(h)->lockCount; },
                      vb);
    uint32_t* beforeRelease = d->ring.writePos.load();
    ReleaseArgs args{vb, 99};
    WINEMU::WindowsThread* t = WINEMU::createThread(nullptr, 0, releaseElsewhere, &args);
    WINEMU::waitHandle(t, 0xFFFFFFFFu);
    WINEMU::closeHandle(t);
    EXPECT_EQ(args.left, 0u);
    EXPECT_EQ(d->ring.writePos.load(), beforeRelease); // nothing written beside the writer
    EXPECT_EQ(d->deferredReleases.size(), 1u);
    presentFrame(0);
    EXPECT_TRUE(d->deferredReleases.empty());
    d.finish(); // ASan: the header is freed after the callback read it
    EXPECT_EQ(seen, 5u);
}

TEST(GlRenderThread, ResizeHandsTheFrameOverBeforeRescaling) {
    if (!InputDevices::s_pInstance) InputDevices::create();
    RunningDevice d(1u << 16, 32, 32); // 64 x 64 window, 32 x 32 back buffer
    ASSERT_EQ(d->targetScaleA[0], 2.0f);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 96;
    e.window.data2 = 64;
    SDL_PushEvent(&e);
    presentFrame(0); // the pump sees the new size
    EXPECT_EQ(d.window().renderWidth, 96);
    const uint32_t frames = d->frameCount;
    uint32_t* from = d->ring.writePos.load();
    presentFrame(0);
    EXPECT_EQ(d->frameCount, frames + 2); // the no-swap hand-off, then this frame's
    auto cmds = testsupport::decodeCommands(d->ring, from, d->ring.writePos.load());
    ASSERT_EQ(cmds.size(), 5u);
    EXPECT_EQ(cmds[0].opcode, uint32_t(CmdPresent));
    EXPECT_EQ(cmds[0].payload().word(), 0u);
    EXPECT_EQ(cmds[1].opcode, uint32_t(CmdPresent));
    EXPECT_EQ(cmds[1].payload().word(), uint32_t(kPresentNoSwap));
    EXPECT_EQ(cmds[2].opcode, uint32_t(CmdCallback));
    EXPECT_EQ(cmds[3].opcode, uint32_t(CmdCallback));
    EXPECT_EQ(cmds[4].opcode, uint32_t(CmdSetViewport));
    auto vp = cmds[4].payload();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vp.word(), 0u);
    // Virtual screen: height 64 / 2 = 32, width 96 x 64 / (64 x 2) = 48.
    EXPECT_EQ(d->targetScaleA[0], 2.0f);
    EXPECT_EQ(d->targetScaleA[1], 2.0f);
    EXPECT_EQ(d->targetScaleB[0], 2.0f);
    EXPECT_EQ(d->targetScaleB[1], 2.0f);
    EXPECT_EQ(d->deviceWindowSize[0], 96);
    EXPECT_EQ(d->deviceWindowSize[1], 64);
    EXPECT_EQ(InputDevices::s_pInstance->block.mouseScaleX, 0.5f);
    EXPECT_EQ(InputDevices::s_pInstance->block.mouseScaleY, 0.5f);
    d.finish();
    EXPECT_EQ(d->cache.boundTexture2D[0], ~0u); // the binding caches were forgotten
}

// A controller of the game's kind: its per-frame update draws into the frame.
class DrawingController final : public KOT::VirtualController {
public:
    int32_t update(PadSlot* slot) override {
        ++updates;
        lastPort = slot->port;
        renderState(100, 0xC0C0);
        return 0;
    }
    int updates = 0;
    int32_t lastPort = -2;
};

TEST(GlRenderThread, ControllersUpdateIntoTheFrameBeforeItsPresent) {
    if (!InputDevices::s_pInstance) InputDevices::create();
    InputDevices* devices = InputDevices::s_pInstance;
    for (int32_t i = 0; i < 4; ++i) devices->slots.data()[i].port = i;
    static DrawingController controller;
    devices->slots.data()[2].controllers.add(&controller);
    RunningDevice d; // its first hand-off updates once
    controller.updates = 0;
    uint32_t* from = d->ring.writePos.load();
    presentFrame(kPresentNoWait);
    presentFrame(kPresentHandOffOnly); // no pad update here
    EXPECT_EQ(controller.updates, 1);
    EXPECT_EQ(controller.lastPort, 2);
    auto cmds = testsupport::decodeCommands(d->ring, from, d->ring.writePos.load());
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].opcode, uint32_t(CmdSetRenderState));
    EXPECT_EQ(cmds[1].opcode, uint32_t(CmdPresent));
    // Every later hand-off would update the controller again and queue another write of the
    // same state: it goes before the frames are finished, so the render thread has written
    // its last one when the shadow is read.
    devices->slots.data()[2].controllers.remove(&controller);
    d.finish();
    EXPECT_EQ(d->renderStateShadow[100], 0xC0C0u);
}

TEST(GlRenderThreadDeathTest, FrameLongerThanTheRingIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RunningDevice d(4096);
            for (int i = 0; i < 600; ++i) renderState(100, uint32_t(i));
        },
        "one frame of commands is longer than the command ring");
}

TEST(GlRenderThread, FramesLongerThanHalfTheRingStillFlow) {
    RunningDevice d(4096);
    for (int frame = 0; frame < 6; ++frame) {
        for (int i = 0; i < 200; ++i) renderState(100, uint32_t(frame * 1000 + i));
        presentFrame(kPresentNoSwap);
    }
    d.finish();
    EXPECT_EQ(d->renderStateShadow[100], 5199u);
    EXPECT_GE(d->ring.writeLap, 3u);
}

} // namespace
