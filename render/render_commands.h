#pragma once
// The renderer's small command writers: render states (also kept in the game-side
// renderStateShadow), stage textures and palettes, shaders, immediate primitives, the scissor
// and the gamma ramp. Drawing thread only; nothing is written while there is no device.
#include "gfx/device.h"

#include <cstdint>

struct ResourceHeader;
struct VertexBufferHeader;

inline constexpr int kRenderStateShadowSize = 256;
// The value of every render state the renderer wrote, by console state number.
extern int32_t renderStateShadow[kRenderStateShadowSize];

enum PrimitiveType : uint32_t { kPrimLines = 2, kPrimTriangleStrip = 6, kPrimQuads = 8 };

void writeRenderState(uint32_t state, uint32_t value);
void writeStageTexture(uint32_t stage, const void* deviceTexture);
// The palette's device object with the header's top flag bit in bit 0, or null.
void writeStagePalette(uint32_t stage, const ResourceHeader* palette);
// writeStageTexture then writeStagePalette, in one reservation of the ring.
void writeStageImage(uint32_t stage, const void* deviceTexture, const ResourceHeader* palette);
// writeStageImage then the stage's states in order (its samplers), in one reservation.
void writeStageImageAndStates(uint32_t stage, const void* deviceTexture,
                              const ResourceHeader* palette, const StateValue* states,
                              uint32_t count);
// writeRenderState for each state in order, then the indexed draw, in one reservation.
void writeStatesAndDrawIndexed(const StateValue* states, uint32_t count, uint32_t primitive,
                               uint32_t indexCount, uint64_t indices);
void writeVertexShader(const void* shader);
void writePixelShader(const void* record);
void writeBegin(uint32_t primitive);
void writeEnd();
void writeVertexData(uint32_t reg, float x, float y, float z, float w);
// Mode 1 with the rectangle (left, top, right, bottom), or mode 0 (none) for null.
void writeScissor(const int32_t* rect);
// Mode 0 applies the ramp, mode 2 shows black until the next mode-0 ramp.
void writeGammaRamp(uint32_t mode, const uint8_t* table768);
// Stream 0 (the only one the game sets), or none for null.
void writeStreamSource(VertexBufferHeader* buffer, uint32_t stride);
