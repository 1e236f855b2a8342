#pragma once
// The device core's part of device creation: ring, state cache, handle table, value tables,
// stage and render-state defaults, window surfaces, then the render thread and the first
// hand-off. Device creation proper builds on it.
#include <cstdint>

struct GlDevice;
class PlatformWindow;

struct DeviceCoreParams {
    int32_t backBufferWidth = 640;
    int32_t backBufferHeight = 480;
};

// Runs on the thread that has the OpenGL context current. Makes `device` the device,
// sets up everything the render thread will own, and records the calling thread as the
// drawing thread. The render thread is not started.
void setupDeviceCore(GlDevice* device, const DeviceCoreParams& params);

// Fills the window's colour and depth surface headers and gives their objects handles.
void setupWindowSurfaces(GlDevice* device);

// Frees what the set-up made (ring, handle table, fence event, semaphores) and clears the
// device pointer. The render thread must have stopped.
void releaseDeviceCore(GlDevice* device);
