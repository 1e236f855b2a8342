#pragma once
// Interim: the render-target binding and the off-screen part of the present blit, until the
// target and shader code lands.
#include <cstdint>

struct GlDevice;
struct TextureHeader;

void bindRenderTargets(GlDevice* device, TextureHeader* colour, TextureHeader* depth);
// Steps of the present blit after the window-surface test: draws the off-screen colour
// target onto the window.
void presentBlitOffscreen(GlDevice* device, uint32_t useOffscreenTargets);
// Render-thread callback of the resize reaction: the current framebuffer is forgotten.
void forgetCurrentFramebuffer(void* device);
