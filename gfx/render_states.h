#pragma once
// Render states, texture stage states and vertex-shader constants on the render thread: the
// shadow, the deferred groups and the change stamps.
#include <cstdint>

struct GlDevice;

// Drawing thread: records one render state change (state, value) for the render thread.
void recordRenderState(uint32_t state, uint32_t value);

// Render state numbers with an effect beyond the shadow.
enum RenderStateNumber : uint32_t {
    kRsDepthFunc = 57,
    kRsAlphaFunc = 58,
    kRsBlendEnable = 59,
    kRsAlphaTestEnable = 60,
    kRsAlphaRef = 61,
    kRsBlendSrc = 62,
    kRsBlendDst = 63,
    kRsDepthWrite = 64,
    kRsColourWriteMask = 67,
    kRsStencilDepthFail = 68,
    kRsStencilPass = 69,
    kRsStencilFunc = 70,
    kRsStencilRef = 71,
    kRsStencilReadMask = 72,
    kRsStencilWriteMask = 73,
    kRsBlendEquation = 74,
    kRsBlendColour = 75,
    kRsOffsetFactor = 77,
    kRsOffsetUnits = 78,
    kRsOffsetFill = 81,
    kRsFogFirst = 92,
    kRsFogLast = 96,
    kRsFogExtra = 138,
    kRsDepthTest = 143,
    kRsStencilEnable = 144,
    kRsStencilFail = 145,
    kRsCullMode = 147,
    kRsDepthBias = 149,
    kRsLineWidth = 157,
    kRsSeparateAlpha = 166,
    kRsBlendEquationAlpha = 167,
    kRsBlendSrcAlpha = 168,
    kRsBlendDstAlpha = 169,
    kRsAlphaTestGate = 170,
    kRsDepthBiasScale = 173,
};

// Opcode 21. A state number past the shadow is reported and ignored.
void setRenderState(GlDevice* device, uint32_t state, uint32_t value);
// Opcode 18 (opcode 19 stamps the stage first). Bad stage or state: reported and ignored.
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

// Writers (drawing thread).
void setTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
void setVertexShaderConstants(uint32_t first, const void* data, uint32_t count);
