#pragma once
// Interim: the off-screen part of the present blit, until the shader code lands.
#include <cstdint>

struct GlDevice;

// Steps of the present blit after the window-surface test: draws the off-screen colour
// target onto the window.
void presentBlitOffscreen(GlDevice* device, uint32_t useOffscreenTargets);
