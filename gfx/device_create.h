#pragma once
// Device creation: the record the renderer start-up allocated becomes the working device.
#include <cstdint>

struct GlDevice;

// The presentation parameters (32-bit words). Read here: 0 back-buffer width, 1 height,
// 2 back-buffer format, 4 (low 16 bits) multisample type, 9 automatic depth-stencil,
// 10 depth-stencil format. Word 0 is written back when the window's aspect ratio changed
// during the warm-up.
struct DeviceCreationParams {
    uint32_t words[16];
};

// The ring size is the process-wide `commandRingBytes`, set by the renderer start-up first.
// Runs once on the main thread, which holds the window lock with the OpenGL context current;
// returns with the render thread owning both and the set-up commands executed.
GlDevice* createGlDevice(GlDevice* device, DeviceCreationParams* params);

// Shut-down and tests (the game's device lives on): the window's surfaces become the targets
// again and the off-screen target textures are released, by commands the render thread runs
// before it stops. Drawing thread.
void releaseOffscreenTargets(GlDevice* device);
