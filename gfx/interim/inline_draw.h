#pragma once
// Interim: the inline vertex draw of the push-buffer replay, until the draw code brings it.
#include <cstdint>

struct GlDevice;

void drawInlineVertices(GlDevice* device, uint32_t primitive, uint32_t count, const void* data,
                        uint32_t stride);
