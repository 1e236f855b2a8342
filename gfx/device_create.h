#pragma once
// Device creation: the record the renderer start-up allocated becomes the working device.
#include "gfx/device.h"

#include <cstdint>

struct GlDevice;

// Makes `device` (allocated by the caller) the working device; createDevice allocates and
// calls it. The ring size is the process-wide `commandRingBytes`, set first. Runs once on the
// main thread, which holds the window lock with the OpenGL context current; returns with the
// render thread owning both and the set-up commands executed.
GlDevice* createGlDevice(GlDevice* device, DeviceCreationParams* params);

// Shut-down and tests (the game's device lives on): the window's surfaces become the targets
// again and the off-screen target textures are released, by commands the render thread runs
// before it stops. Drawing thread.
void releaseOffscreenTargets(GlDevice* device);
