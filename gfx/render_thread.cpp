#include "gfx/render_thread.h"

#include "gfx/command_opcode.h"
#include "gfx/device_core.h"
#include "gfx/executor.h"
#include "gfx/gl_device.h"
#include "gfx/present_blit.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "port/input/input_devices.h"
#include "port/thread/thread.h"
#include "port/winemu/windows_sync.h"
#include "port/winemu/windows_thread.h"
#include "port/window/platform_window.h"

#include <cmath>

namespace {

// Nearest integer; a fraction of exactly one half goes down.
constexpr double kScaleSlack = 1.0 / 1024.0;

int32_t roundHalfDown(double x) {
    const double lower = std::floor(x);
    return int32_t(lower) + (x - lower > 0.5 ? 1 : 0);
}

void handlePresent(GlDevice* d) {
    const uint32_t flags = takeWord(d->ring);
    if (!(flags & kPresentNoSwap)) {
        presentBlit(d, 0);
        swapWindow(*d->window);
        if (d->restorePending) {
            bindRenderTargets(d, d->restoreColour, d->restoreDepth);
            d->restorePending = 0;
        }
    }
    d->doneSemaphore->release();
    d->ring.renderFrameParity ^= 1;
    d->kickSemaphore->acquire(); // the next command is the first of the next frame
}

void handleBlit(GlDevice* d) { presentBlit(d, takeWord(d->ring)); }

// Render-thread callback of the resize reaction.
void clearBindingCaches(void* device) {
    auto* d = static_cast<GlDevice*>(device);
    forgetTextureBindings(d->cache);
    for (DeviceTexture*& last : d->lastAppliedTexture) last = nullptr;
}

void setInputMouseScale(float scale) {
    if (InputDevices* devices = InputDevices::s_pInstance) {
        devices->block.mouseScaleX = scale;
        devices->block.mouseScaleY = scale;
    }
}

void writePresent(GlDevice* d, uint32_t flags) {
    uint32_t* header = postCommand(d, CmdPresent, flags);
    noteFrameEnd(d->ring, header);
}

} // namespace

void presentFrame(uint32_t flags) {
    GlDevice* d = gDevice;
    PlatformWindow* w = d->window;
    if (!(flags & kPresentHandOffOnly)) {
        finishDeferredReleases(d);
        updatePadsForFrame();
        writePresent(d, flags);
        if (w->renderWidth != d->deviceWindowSize[0] || w->renderHeight != d->deviceWindowSize[1])
            onWindowResized(d);
    }
    if (flags & kPresentNoWait) return;
    // Blocks: the render thread's frame (and with it the display's refresh) takes most of the
    // frame, and a drawing thread that polled for it would hold a processor busy all that time.
    d->doneSemaphore->acquire();
    if (!(flags & kPresentNoEvents)) {
        waitFramePeriod(*w);
        // SDL's events belong to the thread that set up video; on any other drawing thread
        // they wait for that thread's next frame.
        if (KOT::currentThread() == d->eventThread) pumpEvents();
    }
    ++d->frameCount;
    d->ring.mainFrameParity ^= 1;
    noteHandOff(d->ring);
    d->kickSemaphore->release();
}

uint32_t renderThreadMain(void* argument) {
    GlDevice* d = static_cast<GlDevice*>(argument);
    PlatformWindow* w = d->window;
    w->windowLock.enter();
    SDL_GL_MakeCurrent(w->window, w->context);
    d->kickSemaphore->acquire();
    executeCommandsWhileRunning(d);
    SDL_GL_MakeCurrent(w->window, nullptr);
    w->windowLock.leave();
    SDL_TLSCleanup(); // SDL's per-thread data of a thread it did not make
    return 0;
}

void presentBlit(GlDevice* d, uint32_t useOffscreenTargets) {
    if (d->currentColour == &d->windowColourSurface) return; // drawn into the window itself
    presentBlitOffscreen(d, useOffscreenTargets);
}

VirtualScreenSize getVirtualScreenSize() {
    const GlDevice* d = gDevice;
    const PlatformWindow* w = d->window;
    const double rw = w->renderWidth, rh = w->renderHeight;
    const double dh = d->deviceWindowSize[1];
    const double sx = d->targetScaleA[0], sy = d->targetScaleA[1];
    if (rh <= 0 || sx <= 0 || sy <= 0) return {d->backBufferSize[0], d->backBufferSize[1]};
    // Width: (window aspect / device window aspect) x device width / scale x, in the order
    // that keeps an exact half exact. Height: device height / scale y, truncated; the scale is
    // a float quotient of these same heights (1024 / (1024 / 480) gives 479.99997), so a
    // thousandth absorbs its rounding before the cut.
    return {roundHalfDown(rw * dh / (rh * sx)), int32_t(std::floor(dh / sy + kScaleSlack))};
}

void onWindowResized(GlDevice* d) {
    PlatformWindow* w = d->window;
    const VirtualScreenSize v = getVirtualScreenSize();
    const float vw = float(v.width), vh = float(v.height);
    d->targetScaleB[0] = float(w->windowWidth) / vw;
    d->targetScaleB[1] = float(w->windowHeight) / vh;
    d->deviceWindowSize[0] = w->renderWidth;
    d->deviceWindowSize[1] = w->renderHeight;
    // Everything recorded at the old size runs before anything is rescaled.
    presentFrame(kPresentNoSwap);
    d->targetScaleA[0] = float(w->renderWidth) / vw;
    d->targetScaleA[1] = float(w->renderHeight) / vh;
    const float mouse = 1.0f / (float(w->renderHeight) / vh);
    setInputMouseScale(mouse);
    d->targetScaleB[0] = float(w->windowWidth) / vw;
    d->targetScaleB[1] = float(w->windowHeight) / vh;
    runOnRenderThread(1, clearBindingCaches, d);
    rescaleWindowTargets(d, v.width, v.height);
    runOnRenderThread(0, forgetCurrentFramebuffer, d);
    const ViewportCopy& g = d->gameViewport;
    postCommand(d, CmdSetViewport, g.x, g.y, g.width, g.height, g.nearZ, g.farZ);
}

void becomeDrawingThread() {
    if (GlDevice* d = gDevice)
        d->drawingThread.store(KOT::currentThread(), std::memory_order_release);
}

void startRenderThread(GlDevice* d, PlatformWindow* w, const DeviceCoreParams& params) {
    d->window = w;
    d->eventThread = KOT::currentThread();
    setCommandHandler(CmdPresent, handlePresent, 1);
    setCommandHandler(CmdBlit, handleBlit, 1);
    d->kickSemaphore = new FrameSemaphore(0);
    d->doneSemaphore = new FrameSemaphore(1);
    d->drawingThread.store(KOT::currentThread(), std::memory_order_release);
    SDL_GL_MakeCurrent(w->window, nullptr);
    w->windowLock.leave();
    // The priority the console asked for is not one the platform knows: normal priority.
    d->renderThread = WINEMU::createThread(nullptr, 0, renderThreadMain, d);
    d->deviceWindowSize[0] = w->renderWidth;
    d->deviceWindowSize[1] = w->renderHeight;
    d->targetScaleA[0] = float(w->renderWidth) / float(params.backBufferWidth);
    d->targetScaleA[1] = float(w->renderHeight) / float(params.backBufferHeight);
    const float mouse = 1.0f / (float(w->renderHeight) / float(params.backBufferHeight));
    setInputMouseScale(mouse);
    d->targetScaleB[0] = float(w->windowWidth) / float(params.backBufferWidth);
    d->targetScaleB[1] = float(w->windowHeight) / float(params.backBufferHeight);
    setupWindowSurfaces(d);
}

void startDeviceCore(GlDevice* d, PlatformWindow* w, const DeviceCoreParams& params) {
    setupDeviceCore(d, params);
    startRenderThread(d, w, params);
    presentFrame(kPresentNoSwap | kPresentNoEvents);
}

void stopRenderThread(GlDevice* d) {
    PlatformWindow* w = d->window;
    postCommand(d, CmdStop);
    // A hand-off without a present: the render thread runs on from its last present to the
    // stop and leaves its loop.
    d->doneSemaphore->acquire();
    d->kickSemaphore->release();
    WINEMU::waitHandle(d->renderThread, 0xFFFFFFFFu);
    WINEMU::closeHandle(d->renderThread);
    d->renderThread = nullptr;
    w->windowLock.enter();
    SDL_GL_MakeCurrent(w->window, w->context);
}
