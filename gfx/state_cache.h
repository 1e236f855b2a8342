#pragma once
// The render thread's mirror of the OpenGL state it has applied, and the cached setters that
// skip a call when the value is already in place. Render thread only.
#include <cstdint>

struct GlDevice;

struct VertexAttributeSlot {
    int32_t location = -1;
    uint8_t enabled = 0;
    uint32_t divisor = 0;
    uint32_t formatKey = 0; // size | type << 3 | (normalised | stride << 1) << 19
    const void* pointer = nullptr;
    uint32_t buffer = 0; // array buffer bound when the pointer was set
};

// Cached capabilities, one enable byte each.
enum CachedCap : int32_t {
    kCapBlend = 0,
    kCapCullFace,
    kCapDepthTest,
    kCapDither,
    kCapPolygonOffsetFill,
    kCapSampleAlphaToCoverage,
    kCapSampleCoverage,
    kCapScissorTest,
    kCapStencilTest,
    kCapAlphaTest,
    kCachedCapCount,
};

inline constexpr int kCachedTextureUnits = 8;

struct GlStateCache {
    int32_t maxVertexAttribs = 0;
    VertexAttributeSlot attributes[16];
    uint32_t arrayBuffer = 0;
    uint32_t elementBuffer = 0;
    uint32_t vertexArray = 0;
    uint32_t activeTexture = 0; // unit index
    uint32_t boundTexture2D[kCachedTextureUnits] = {};
    uint32_t boundTextureCube[kCachedTextureUnits] = {};
    int32_t viewport[4] = {};
    int32_t scissor[4] = {};
    uint8_t caps[kCachedCapCount] = {};
    uint32_t cullFace = 0;
    uint32_t depthFunc = 0;
    float depthNear = 0.0f;
    float depthFar = 0.0f;
    uint8_t depthWrite = 0;
    uint32_t blendColour = 0; // ARGB
    uint32_t colourWriteKey = 0; // bit 0 red, 1 green, 2 blue, 3 alpha
    float lineWidth = 0.0f;
    uint32_t program = 0;
    uint8_t pipelineBound = 0;
    uint32_t pipeline = 0; // the program pipeline bound while pipelineBound is set
    uint32_t alphaFunc = 0;
    float alphaRef = 0.0f;
};

// Slot of an OpenGL capability, -1 when it is not cached.
int32_t cachedCapSlot(uint32_t glCap);

// Zero cache, line width 1, attribute locations by GL_MAX_VERTEX_ATTRIBS, program 0.
void resetStateCache(GlStateCache& cache);
// Reads the context's real state into the cache (capabilities, masks, functions, bindings),
// so that the first cached call for each value compares with what OpenGL really holds.
void primeStateCache(GlStateCache& cache);

void setCap(GlStateCache& cache, uint32_t glCap);
void clearCap(GlStateCache& cache, uint32_t glCap);
void setCapEnabled(GlStateCache& cache, uint32_t glCap, bool on);
void setDepthFuncCached(GlStateCache& cache, uint32_t func);
void setDepthWriteCached(GlStateCache& cache, uint8_t on);
void setColourWriteKeyCached(GlStateCache& cache, uint32_t key);
void setCullFaceCached(GlStateCache& cache, uint32_t face);
void setBlendColourCached(GlStateCache& cache, uint32_t argb);
void setLineWidthCached(GlStateCache& cache, float width);
void setDepthRange(GlStateCache& cache, float nearValue, float farValue);
// The viewport is always applied, then stored.
void setViewportCached(GlStateCache& cache, int32_t x, int32_t y, int32_t width, int32_t height);
void useProgramCached(GlStateCache& cache, uint32_t program);
void bindVertexArrayCached(GlStateCache& cache, uint32_t name);
void bindArrayBufferCached(GlStateCache& cache, uint32_t name);
void bindElementBufferCached(GlStateCache& cache, uint32_t name);
// Deletes a buffer object the cache may know: unbound from the array and element bindings
// when bound there, forgotten by every vertex attribute slot.
void deleteBufferCached(GlStateCache& cache, uint32_t name);
void activeTextureCached(GlStateCache& cache, uint32_t unit);
// Vertex attribute slots (0-15): OpenGL is called only for a change; a slot without an
// attribute location is skipped.
void enableAttributeCached(GlStateCache& cache, uint32_t slot, bool on);
void setAttributeDivisorCached(GlStateCache& cache, uint32_t slot, uint32_t divisor);
// The pointer (an offset into the bound array buffer, or client memory with buffer 0).
void setAttributePointer(GlStateCache& cache, uint32_t slot, uint32_t size, uint32_t type,
                         uint32_t normalised, uint32_t stride, const void* pointer);
// Binds a texture name on the active unit (2D or cube-map target) when the cache differs.
void bindTextureCached(GlStateCache& cache, uint32_t target, uint32_t name);
// After glDeleteTextures: OpenGL unbound the name wherever it was bound, so does the cache.
void forgetDeletedTexture(GlStateCache& cache, uint32_t name);
// The texture names bound per unit are forgotten (the next bind always goes through).
void forgetTextureBindings(GlStateCache& cache);

// Colour write key of kRsColourWriteMask's value (bit 16 red, 8 green, 0 blue, 24 alpha).
constexpr uint32_t colourWriteKeyOf(uint32_t value) {
    return ((value >> 16) & 1) | ((value >> 8) & 1) << 1 | (value & 1) << 2 |
           ((value >> 24) & 1) << 3;
}
