#pragma once
// Render states, texture stage states and vertex-shader constants on the render thread: the
// shadow, the deferred groups and the change stamps.
#include "gfx/device.h"

#include <cstdint>

struct GlDevice;

// CmdSetRenderState's work. A state number past the shadow is reported and ignored.
void setRenderState(GlDevice* device, uint32_t state, uint32_t value);
// CmdSetTextureStageState's work (CmdSetTextureStageStateStamped stamps the stage first).
// Bad stage or state: reported and ignored.
void setStageState(GlDevice* device, uint32_t stage, uint32_t state, uint32_t value);
// Copies count registers from `first` and stamps them. Out of range: reported, nothing done.
bool storeVertexShaderConstants(GlDevice* device, int32_t first, const void* data,
                                int32_t count);
// Applies the deferred groups that changed since the last flush (before every draw).
void flushDeferredStates(GlDevice* device);
// Whether a draw needs the alpha-testing variant of its pixel shader for `stage` (4 = no
// texture to judge by).
bool alphaTestNeeded(const GlDevice* device, uint32_t stage);

// Validation tables of the deferred flush.
uint32_t validBlendFactor(uint32_t value);
uint32_t validCompareFunc(uint32_t value);
uint32_t validStencilOp(uint32_t value);
uint32_t validBlendEquation(uint32_t value);

// Raises the change stamp and returns it.
uint32_t bumpChangeStamp(GlDevice* device);
