/*
 * Prepares a device record for the render thread and tears it down again. setupDeviceCore runs
 * first, on the thread with the OpenGL context current. It makes the record the process's device
 * and builds the command ring, state cache and handle table. It then resets the value tables,
 * stages and render-state shadow, brings the cached depth and write-mask state in line with the
 * shadow, and records the bound framebuffer and the calling thread. setupWindowSurfaces follows
 * once the back-buffer size is final and takes handles from that table; releaseDeviceCore undoes
 * the set-up after the render thread has stopped.
 */
#include "gfx/device_core.h"

#include "gfx/fixed/fixed_shaders.h"
#include "gfx/vertex_shader_record.h"

#include "gfx/fatal.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_states.h"
#include "port/thread/thread.h"
#include "port/winemu/handle.h"
#include "port/winemu/windows_sync.h"

#include <bit>

namespace {

// Every state starts at 0 and the listed indices then get their non-zero defaults; the stage's
// texture and palette are cleared.
void setStageDefaults(TextureStage& stage) {
    for (uint32_t& s : stage.states) s = 0;
    stage.states[0] = stage.states[1] = stage.states[2] = 3;
    stage.states[3] = 2;
    stage.states[4] = 1;
    stage.states[8] = 1;
    stage.states[12] = 1;
    stage.states[13] = 1;
    stage.states[14] = 2;
    stage.states[16] = 1;
    stage.states[17] = 1;
    stage.states[18] = 2;
    stage.states[20] = 1;
    stage.palette = nullptr;
    stage.texture = nullptr;
}

// Builds a one-level surface header with reference count 1: the word is written with count 0 and
// addReference raises it. Width and height are stored minus one in 12 bits each, so 640 by 480
// gives size 0x1DF27F; the pitch field stays 0.
void fillSurfaceHeader(TextureHeader& header, uint32_t format, int32_t width, int32_t height) {
    constexpr uint32_t kUsageSurface = 0x20;
    header.resource.word = kUsageSurface << 25 | kResourceTexture | 0x82000000u;
    header.lockCount = 0;
    header.format = 0x8 | format << 8 | 1u << 16;
    header.size = (uint32_t(width - 1) & 0xFFF) | (uint32_t(height - 1) & 0xFFF) << 12;
    addReference(&header.resource);
}

} // namespace

void setupDeviceCore(GlDevice* d, const DeviceCoreParams& params) {
    // The device pointer is set before the ring because the inline writers reach the ring through
    // gDevice.
    gDevice = d;
    setupCommandRing(d->ring, commandRingBytes);

    resetStateCache(d->cache);
    // The context does not start at zero (depth and colour writes are on, and the splash
    // may have left depth writes off): mirror what it really holds.
    primeStateCache(d->cache);

    // The handle table has to exist before setupWindowSurfaces takes handles from it; failing to
    // allocate it is fatal.
    if (!KOT::initIndexFreeList(&d->handles, 0x10000))
        gfxFatal("device handle table: out of memory");

    d->valueRegister = 0;
    d->valueStack.clear();
    d->valueArray.clear();
    d->useTable.clear();
    d->deferred = DeferredStates{};
    d->deferred.blendEquation = GL_FUNC_ADD;
    d->deferred.blendSrc = GL_ONE;
    d->deferred.blendDst = GL_ONE;

    for (TextureStage& stage : d->stages) setStageDefaults(stage);
    d->stages[0].states[12] = 2;
    d->stages[0].states[16] = 2;

    d->frameCount = 0;
    d->changeStamp = 0;
    d->running.store(1, std::memory_order_release);
    d->fenceEvent = WINEMU::createEvent();

    d->targetScaleA[0] = d->targetScaleA[1] = 1.0f;
    d->targetScaleB[0] = d->targetScaleB[1] = 1.0f;
    d->backBufferSize[0] = params.backBufferWidth;
    d->backBufferSize[1] = params.backBufferHeight;
    // The window's device objects are prepared here so that setupWindowSurfaces can later enter
    // them under handles.
    setupDeviceObject(&d->windowColourObject, &d->windowColourSurface, 1);
    setupDeviceObject(&d->windowDepthObject, &d->windowDepthSurface, 1);

    d->clearColourCache = 0x02020202;
    d->clearDepthCache = 0.44f;
    d->clearStencilCache = 2;
    d->restorePending = 0;

    for (uint32_t& stamp : d->vsConstantStamps) stamp = 0;
    for (uint32_t& value : d->renderStateShadow) value = 0;
    uint32_t* rs = d->renderStateShadow;
    rs[kRsDepthFunc] = 0x203;
    rs[kRsDepthWrite] = 1;
    rs[kRsColourWriteMask] = 0x01010101;
    rs[kRsStencilFunc] = 0x207;
    rs[kRsStencilWriteMask] = 0xFFFFFFFFu;
    rs[96] = std::bit_cast<uint32_t>(1.0f);
    rs[kRsDepthTest] = 1;
    rs[kRsDepthBiasScale] = std::bit_cast<uint32_t>(16.0f);
    setCap(d->cache, GL_DEPTH_TEST);
    // What the shadow says of the depth function and the write masks is what OpenGL holds from
    // here on: less-or-equal, so a two-dimensional draw lies on an earlier one at the same depth
    // (a text on a window frame drawn at once) instead of being rejected by OpenGL's own "less".
    setDepthFuncCached(d->cache, rs[kRsDepthFunc]);
    setDepthWriteCached(d->cache, 1);
    setColourWriteKeyCached(d->cache, colourWriteKeyOf(rs[kRsColourWriteMask]));

    d->currentColour = d->drawColour = &d->windowColourSurface;
    d->currentDepth = d->drawDepth = &d->windowDepthSurface;
    GLint binding = 0;
    // The framebuffer and renderbuffer bound at this moment, with the context current on this
    // thread, are taken as the window's.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    d->windowFramebuffer = uint32_t(binding);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &binding);
    d->windowColourObject.renderbuffer = uint32_t(binding);

    d->drawingThread.store(KOT::currentThread(), std::memory_order_release);
    d->reportedFaults = 0;
}

void setupWindowSurfaces(GlDevice* d) {
    fillSurfaceHeader(d->windowColourSurface, 0x12, d->backBufferSize[0], d->backBufferSize[1]);
    fillSurfaceHeader(d->windowDepthSurface, 0x2E, d->backBufferSize[0], d->backBufferSize[1]);
    d->windowColourSurface.resource.handle = takeDeviceHandle(d, &d->windowColourObject);
    d->windowDepthSurface.resource.handle = takeDeviceHandle(d, &d->windowDepthObject);
}

void releaseDeviceCore(GlDevice* d) {
    releaseFixedShaders(d); // made by the first fixed-function draw when creation did not
    releaseVertexShaderTables(d);
    releaseCommandRing(d->ring);
    KOT::releaseIndexFreeList(&d->handles);
    if (d->fenceEvent) WINEMU::closeHandle(d->fenceEvent);
    d->fenceEvent = nullptr;
    delete d->kickSemaphore;
    delete d->doneSemaphore;
    d->kickSemaphore = d->doneSemaphore = nullptr;
    // The global is cleared only when it still names this device, so releasing another record
    // leaves the current device in place.
    if (gDevice == d) gDevice = nullptr;
}
