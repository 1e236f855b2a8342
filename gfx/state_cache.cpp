/*
 * Keeps a CPU-side copy of GL state so that setters can skip calls whose value is already current.
 * resetStateCache clears the copy to defaults and unbinds the program, then primeStateCache reads
 * the live context into it; prime reads maxVertexAttribs, which only reset fills, so reset is
 * expected first. Each setter compares with the cached field, calls GL only on a difference and
 * stores the new value. Capabilities outside a fixed table, texture units past the cached range
 * and attribute slots without a location bypass or skip the cache. The delete and forget helpers
 * keep the copy consistent as objects go away.
 */
#include "gfx/state_cache.h"

#include "gfx/gl.h"

#include <cstring>

namespace {

// A cap's position in this table is its slot index in cache.caps; enums not listed go straight to
// GL in setCap and clearCap.
constexpr GLenum kCapEnums[kCachedCapCount] = {
    GL_BLEND,        GL_CULL_FACE,       GL_DEPTH_TEST,
    GL_DITHER,       GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SAMPLE_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    GL_ALPHA_TEST,
};

// Clamps to 0..1 and rounds to the nearest byte, in the same ARGB layout setBlendColourCached
// compares against; 0.5 gives 128.
uint32_t packArgb(const GLfloat rgba[4]) {
    auto byte = [](GLfloat v) {
        if (v <= 0.0f) return 0u;
        if (v >= 1.0f) return 255u;
        return uint32_t(v * 255.0f + 0.5f);
    };
    return byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
}

} // namespace

// Linear search over the table; -1 means the cap is not cached.
int32_t cachedCapSlot(uint32_t glCap) {
    for (int32_t i = 0; i < kCachedCapCount; ++i)
        if (kCapEnums[i] == glCap) return i;
    return -1;
}

void resetStateCache(GlStateCache& cache) {
    // Value-initialises every field, then sets line width 1.
    cache = GlStateCache{};
    cache.lineWidth = 1.0f;
    GLint maxAttribs = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
    cache.maxVertexAttribs = maxAttribs;
    // With fewer than 12 attributes, every slot gets location -1, which turns the attribute
    // setters into no-ops; otherwise slot i uses location i.
    for (int i = 0; i < 16; ++i) cache.attributes[i].location = maxAttribs >= 12 ? i : -1;
    // Unbinds the program so the cached value of 0 matches the context.
    glUseProgram(0);
    cache.program = 0;
}

void primeStateCache(GlStateCache& cache) {
    // Reads each tabled cap so that later setCap and clearCap calls compare against the real
    // state.
    for (int32_t i = 0; i < kCachedCapCount; ++i) cache.caps[i] = glIsEnabled(kCapEnums[i]) ? 1 : 0;
    GLint v = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &v);
    cache.cullFace = uint32_t(v);
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    cache.depthFunc = uint32_t(v);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    cache.depthNear = range[0];
    cache.depthFar = range[1];
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    cache.depthWrite = depthMask ? 1 : 0;
    GLfloat blend[4] = {};
    glGetFloatv(GL_BLEND_COLOR, blend);
    cache.blendColour = packArgb(blend);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // Packs the four masks as bits 0 to 3 in RGBA order, the same key setColourWriteKeyCached
    // uses.
    cache.colourWriteKey = (mask[0] ? 1u : 0u) | (mask[1] ? 2u : 0u) | (mask[2] ? 4u : 0u) |
                           (mask[3] ? 8u : 0u);
    GLfloat width = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    cache.lineWidth = width;
    glGetIntegerv(GL_CURRENT_PROGRAM, &v);
    cache.program = uint32_t(v);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &v);
    cache.arrayBuffer = uint32_t(v);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &v);
    cache.vertexArray = uint32_t(v);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &v);
    cache.elementBuffer = uint32_t(v);
    glGetIntegerv(GL_VIEWPORT, cache.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, cache.scissor);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &v);
    cache.alphaFunc = uint32_t(v);
    glGetFloatv(GL_ALPHA_TEST_REF, &cache.alphaRef);
    // Visiting each unit changes the active unit, so the original is saved and restored, then
    // stored as a unit index rather than an enum.
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    for (int u = 0; u < kCachedTextureUnits && u < units; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
        cache.boundTexture2D[u] = uint32_t(v);
        glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &v);
        cache.boundTextureCube[u] = uint32_t(v);
    }
    glActiveTexture(GLenum(active));
    cache.activeTexture = uint32_t(active - GL_TEXTURE0);
    // Capped at the 16 cached slots.
    int attribs = cache.maxVertexAttribs < 16 ? cache.maxVertexAttribs : 16;
    for (int i = 0; i < attribs; ++i) {
        GLint enabled = 0, divisor = 0;
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        cache.attributes[i].enabled = enabled ? 1 : 0;
        cache.attributes[i].divisor = uint32_t(divisor);
    }
}

void setCap(GlStateCache& cache, uint32_t glCap) {
    int32_t slot = cachedCapSlot(glCap);
    if (slot < 0) {
        glEnable(glCap);
        return;
    }
    // The cache already shows the cap enabled, so no GL call is made.
    if (cache.caps[slot] == 1) return;
    glEnable(glCap);
    cache.caps[slot] = 1;
}

void clearCap(GlStateCache& cache, uint32_t glCap) {
    int32_t slot = cachedCapSlot(glCap);
    if (slot < 0) {
        glDisable(glCap);
        return;
    }
    if (cache.caps[slot] == 0) return;
    glDisable(glCap);
    cache.caps[slot] = 0;
}

void setCapEnabled(GlStateCache& cache, uint32_t glCap, bool on) {
    if (on)
        setCap(cache, glCap);
    else
        clearCap(cache, glCap);
}

void setDepthFuncCached(GlStateCache& cache, uint32_t func) {
    if (cache.depthFunc == func) return;
    glDepthFunc(func);
    cache.depthFunc = func;
}

void setDepthWriteCached(GlStateCache& cache, uint8_t on) {
    if (cache.depthWrite == on) return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    cache.depthWrite = on;
}

void setColourWriteKeyCached(GlStateCache& cache, uint32_t key) {
    // Only the low four bits count, so keys that differ above bit 3 compare equal.
    key &= 0xF;
    if (cache.colourWriteKey == key) return;
    glColorMask(key & 1 ? GL_TRUE : GL_FALSE, key & 2 ? GL_TRUE : GL_FALSE,
                key & 4 ? GL_TRUE : GL_FALSE, key & 8 ? GL_TRUE : GL_FALSE);
    cache.colourWriteKey = key;
}

void setCullFaceCached(GlStateCache& cache, uint32_t face) {
    if (cache.cullFace == face) return;
    glCullFace(face);
    cache.cullFace = face;
}

// Compared as the packed word, so prime's packArgb result must match for the first call to be
// skipped.
void setBlendColourCached(GlStateCache& cache, uint32_t argb) {
    if (cache.blendColour == argb) return;
    constexpr float k = 0.003921569f; // 1/255
    glBlendColor(float((argb >> 16) & 0xFF) * k, float((argb >> 8) & 0xFF) * k,
                 float(argb & 0xFF) * k, float(argb >> 24) * k);
    cache.blendColour = argb;
}

void setLineWidthCached(GlStateCache& cache, float width) {
    if (cache.lineWidth == width) return;
    glLineWidth(width);
    cache.lineWidth = width;
}

void setDepthRange(GlStateCache& cache, float nearValue, float farValue) {
    if (cache.depthNear == nearValue && cache.depthFar == farValue) return;
    glDepthRange(nearValue, farValue);
    cache.depthNear = nearValue;
    cache.depthFar = farValue;
}

void setViewportCached(GlStateCache& cache, int32_t x, int32_t y, int32_t width, int32_t height) {
    // This always calls GL, with no comparison, and then records the values.
    glViewport(x, y, width, height);
    cache.viewport[0] = x;
    cache.viewport[1] = y;
    cache.viewport[2] = width;
    cache.viewport[3] = height;
}

void useProgramCached(GlStateCache& cache, uint32_t program) {
    // Leaving pipeline mode unbinds both program and pipeline and zeroes the cached program, so
    // the comparison below only skips a request for program 0.
    if (cache.pipelineBound) {
        glUseProgram(0);
        glBindProgramPipeline(0);
        cache.pipelineBound = 0;
        cache.pipeline = 0;
        cache.program = 0;
    }
    if (cache.program == program) return;
    glUseProgram(program);
    cache.program = program;
}

void bindVertexArrayCached(GlStateCache& cache, uint32_t name) {
    if (cache.vertexArray == name) return;
    glBindVertexArray(name);
    cache.vertexArray = name;
}

void bindArrayBufferCached(GlStateCache& cache, uint32_t name) {
    if (cache.arrayBuffer == name) return;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    cache.arrayBuffer = name;
}

void bindElementBufferCached(GlStateCache& cache, uint32_t name) {
    if (cache.elementBuffer == name) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    cache.elementBuffer = name;
}

void activeTextureCached(GlStateCache& cache, uint32_t unit) {
    if (cache.activeTexture == unit) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    cache.activeTexture = unit;
}

void enableAttributeCached(GlStateCache& cache, uint32_t slot, bool on) {
    // slot & 15 keeps the index inside the 16 entries; a negative location makes the call a no-op.
    VertexAttributeSlot& a = cache.attributes[slot & 15];
    if (a.location < 0 || a.enabled == uint8_t(on)) return;
    if (on)
        glEnableVertexAttribArray(GLuint(a.location));
    else
        glDisableVertexAttribArray(GLuint(a.location));
    a.enabled = on;
}

void setAttributeDivisorCached(GlStateCache& cache, uint32_t slot, uint32_t divisor) {
    VertexAttributeSlot& a = cache.attributes[slot & 15];
    if (a.location < 0 || a.divisor == divisor) return;
    glVertexAttribDivisor(GLuint(a.location), divisor);
    a.divisor = divisor;
}

void setAttributePointer(GlStateCache& cache, uint32_t slot, uint32_t size, uint32_t type,
                         uint32_t normalised, uint32_t stride, const void* pointer) {
    VertexAttributeSlot& a = cache.attributes[slot & 15];
    if (a.location < 0) return;
    // Packs size from bit 0, type from bit 3, the normalised flag at bit 19 and stride from bit
    // 20. The bound array buffer is compared too, because the same pointer offset in another
    // buffer refers to different data.
    const uint32_t key = size | type << 3 | (normalised | stride << 1) << 19;
    if (a.formatKey == key && a.pointer == pointer && a.buffer == cache.arrayBuffer) return;
    glVertexAttribPointer(GLuint(a.location), GLint(size), type, normalised ? GL_TRUE : GL_FALSE,
                          GLsizei(stride), pointer);
    a.formatKey = key;
    a.pointer = pointer;
    a.buffer = cache.arrayBuffer;
}

void bindTextureCached(GlStateCache& cache, uint32_t target, uint32_t name) {
    // Units past kCachedTextureUnits have no slot and always bind; targets other than the cube map
    // share the 2D slot.
    const uint32_t unit = cache.activeTexture;
    uint32_t* slot = nullptr;
    if (unit < uint32_t(kCachedTextureUnits))
        slot = target == GL_TEXTURE_CUBE_MAP ? &cache.boundTextureCube[unit]
                                             : &cache.boundTexture2D[unit];
    if (slot && *slot == name) return;
    glBindTexture(target, name);
    if (slot) *slot = name;
}

void forgetDeletedTexture(GlStateCache& cache, uint32_t name) {
    for (int unit = 0; unit < kCachedTextureUnits; ++unit) {
        // GL resets a deleted texture's bindings to 0, so the cache follows.
        if (cache.boundTexture2D[unit] == name) cache.boundTexture2D[unit] = 0;
        if (cache.boundTextureCube[unit] == name) cache.boundTextureCube[unit] = 0;
    }
}

void forgetTextureBindings(GlStateCache& cache) {
    // ~0 is never a texture name, so the next bind on every unit goes through.
    std::memset(cache.boundTexture2D, 0xFF, sizeof(cache.boundTexture2D));
    std::memset(cache.boundTextureCube, 0xFF, sizeof(cache.boundTextureCube));
}

void deleteBufferCached(GlStateCache& cache, uint32_t name) {
    // Name 0 is ignored. Cached bindings of the buffer are reset to 0 through the cached binders,
    // and attribute slots forget it so their next setAttributePointer call is not skipped.
    if (name == 0) return;
    if (cache.arrayBuffer == name) bindArrayBufferCached(cache, 0);
    if (cache.elementBuffer == name) bindElementBufferCached(cache, 0);
    for (VertexAttributeSlot& slot : cache.attributes)
        if (slot.buffer == name) slot.buffer = 0;
    GLuint buffer = name;
    glDeleteBuffers(1, &buffer);
}
