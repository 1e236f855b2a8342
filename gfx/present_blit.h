#pragma once
// The present blit's drawing: the frame's colour target drawn onto the window with the
// built-in shaders ("pos_uv.vsh" and "tex.fsh" or the gamma shader) as one immediate quad.
#include <cstdint>

struct GlDevice;

// Render thread, after the window-surface test of presentBlit: draws the frame's colour
// target (or, with the word set, the off-screen colour target) onto the window, leaves the
// window's surfaces bound with restorePending set, and puts back every state it changed.
void presentBlitOffscreen(GlDevice* device, uint32_t useOffscreenTargets);
