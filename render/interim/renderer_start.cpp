// Interim: the renderer's start-up (see the header).
#include "render/interim/renderer_start.h"

#include "engine/block_heap.h"
#include "engine/engine_hooks.h"
#include "engine/render_lock.h"
#include "gfx/builtin_shaders.h"
#include "gfx/device_core.h"
#include "gfx/device_create.h"
#include "gfx/executor.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"
#include "gfx/shader/create_shader.h"
#include "port/mem/heap.h"
#include "port/window/platform_window.h"
#include "render/frame.h"
#include "render/texture_cache.h"

#include <cmath>
#include <cstring>

namespace {
// A 3 MiB command ring, stored into commandRingBytes before the device is created; the arena is 64
// MiB.
constexpr uint32_t kRingBytes = 0x300000;
constexpr int32_t kArenaBytes = 64 << 20;
void* arena = nullptr;
// The drawing-thread hook found at start-up, kept so that shutDownRenderer can put it back.
void (*previousDrawingHook)() = nullptr;
} // namespace

GlDevice* initRenderer() {
    commandRingBytes = kRingBytes;
    constantLoadBase = -96;
    PlatformWindow* window = PlatformWindow::s_pInstance;
    // The width follows the window's aspect at 480 lines, with 4:3 when there is no window or its
    // height is 0. For example 1920 x 1080 gives ceil(480 * 1.7778) = 854.
    const float aspect = window && window->renderHeight > 0
                             ? float(window->renderWidth) / float(window->renderHeight)
                             : 4.0f / 3.0f;
    DeviceCreationParams params{};
    params.words[0] = uint32_t(std::ceil(480.0f * aspect));
    params.words[1] = 480;
    params.words[2] = 6;
    params.words[3] = 2;
    params.words[5] = 1;
    params.words[9] = 1;
    params.words[10] = 42;
    params.words[11] = 0x100;
    params.words[13] = 1;
    GlDevice* device = new GlDevice();
    createGlDevice(device, &params);
    renderLock = WINEMU::createMutex();
    // The old hook is saved before it is replaced, so shutdown can restore it.
    previousDrawingHook = engineHooks.recordDrawingThread;
    engineHooks.recordDrawingThread = becomeDrawingThread;
    engineHooks.fixUpTexture = fixUpTexture;
    engineHooks.releaseTexture = releaseTexture;
    arena = memAllocAligned(kArenaBytes, 1, 64, "block heap");
    // If the aligned allocation fails, the block heap is not initialised and arena stays null.
    if (arena) initBlockHeap(arena, kArenaBytes);
    clearTarget(0, nullptr, 0xF3, 0, 1.0f);
    // Start-up ends by submitting one cleared, black frame.
    blackFrames = 1;
    endFrame(0);
    return device;
}

void shutDownRenderer() {
    GlDevice* device = gDevice;
    if (device) {
        // The render thread is stopped before the device's shaders and core are released and the
        // device is deleted.
        stopRenderThread(device);
        releaseFixedShaders(device);
        releaseShaderState(device);
        releaseBuiltinShaders(device);
        releaseDeviceCore(device);
        delete device;
    }
    if (renderLock) WINEMU::closeHandle(renderLock);
    renderLock = nullptr;
    // The hook is restored only when one was saved; a null previous hook leaves
    // becomeDrawingThread in place.
    if (previousDrawingHook) engineHooks.recordDrawingThread = previousDrawingHook;
    // The block heap is reset before its arena is freed.
    blockHeap = BlockHeap{};
    if (arena) memFree(arena);
    arena = nullptr;
}
