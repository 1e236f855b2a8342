#pragma once
// The render thread, the frame hand-off between the drawing thread and it, the present, and
// the reaction to a window size change.
#include "gfx/device.h"

#include <cstdint>

struct GlDevice;
struct DeviceCoreParams;
class PlatformWindow;

// The render thread's routine (argument: the device).
uint32_t renderThreadMain(void* device);

// Render thread: draws the frame's colour target onto the window (nothing when the frame was
// drawn into the window itself).
void presentBlit(GlDevice* device, uint32_t useOffscreenTargets);

// Drawing thread, inside presentFrame: the window's render size differs from the device's.
void onWindowResized(GlDevice* device);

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
