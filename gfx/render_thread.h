#pragma once
// The render thread, the frame hand-off between the drawing thread and it, the present, and
// the reaction to a window size change.
#include <cstdint>

struct GlDevice;
struct DeviceCoreParams;
class PlatformWindow;
namespace WINEMU {
class WindowsMutex;
}

enum PresentFlags : uint32_t {
    kPresentNoSwap = 0x08,      // carried in the command: no blit, no swap
    kPresentNoEvents = 0x10,    // no frame-time record, no event pump
    kPresentHandOffOnly = 0x20, // no pad update, no present command
    kPresentNoWait = 0x40,      // write the present command and return
};

// Drawing thread: ends the frame and hands it to the render thread.
void presentFrame(uint32_t flags);

// The render thread's routine (argument: the device).
uint32_t renderThreadMain(void* device);

// Render thread: draws the frame's colour target onto the window (nothing when the frame was
// drawn into the window itself).
void presentBlit(GlDevice* device, uint32_t useOffscreenTargets);

// Drawing thread, inside presentFrame: the window's render size differs from the device's.
void onWindowResized(GlDevice* device);

struct VirtualScreenSize {
    int32_t width;
    int32_t height;
};
// The virtual screen that fits the current window (an exact half rounds down).
VirtualScreenSize getVirtualScreenSize();

// The calling thread becomes the one that may write commands (nothing while no device
// exists). Every taker of the render lock calls it right after taking the lock.
void becomeDrawingThread();
// The render lock's take records the taker as the thread that may write commands.
void takeRenderLock(WINEMU::WindowsMutex* lock);
void releaseRenderLock(WINEMU::WindowsMutex* lock);

// Device creation's hand-over, after the core set-up: makes the hand-off semaphores, records
// the calling (main) thread as the drawing thread and the one that pumps events, gives the
// context and the window lock to a new render thread, sets the window scales and the
// window's surfaces. The caller holds the window lock with the context current. The first
// hand-off is the caller's: nothing runs on the render thread before it.
void startRenderThread(GlDevice* device, PlatformWindow* window, const DeviceCoreParams& params);

// The core alone, as the tests and benchmarks use it: set-up, render thread, and a first
// hand-off (no swap, no events).
void startDeviceCore(GlDevice* device, PlatformWindow* window, const DeviceCoreParams& params);

// Not part of the game (the render thread runs until the process ends): stops the render
// thread and takes the context and the window lock back on the calling thread, so that a
// test can make a fresh device.
void stopRenderThread(GlDevice* device);
