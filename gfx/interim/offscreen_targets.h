#pragma once
// Interim: device creation's quad index buffer and off-screen targets until buffers, textures
// and render targets land: nothing is made and the window's surfaces stay the targets.
#include <cstdint>

struct GlDevice;

void createQuadIndexBuffer(GlDevice* device);
void fillQuadIndexBuffer(GlDevice* device, uint32_t vertices);
void addWindowFramebuffer(GlDevice* device);
void createOffscreenTargets(GlDevice* device, uint32_t width, uint32_t height, uint32_t format,
                            bool withDepth, uint32_t depthFormat);
