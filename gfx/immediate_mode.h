#pragma once
// Immediate mode: attribute values gathered one at a time per register between a begin and
// an end, drawn at the end from memory (a register holding one value is a constant).
#include "gfx/device.h"

#include <cstdint>

struct GlDevice;

// Render thread. Register -1 completes a vertex with the value as its position.
void setVertexData(GlDevice* device, int32_t reg, const float value[4]);
// Draws the gathered vertices when there are enough for the primitive, then empties.
void endPrimitive(GlDevice* device);

// Executor handlers of CmdBegin, CmdEnd and CmdSetVertexData.
void handleBegin(GlDevice* device);
void handleEnd(GlDevice* device);
void handleSetVertexData(GlDevice* device);
