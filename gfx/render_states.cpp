/*
 * Render-thread handling of render states, texture stage states and vertex-shader constants.
 * setRenderState records every accepted value in renderStateShadow. Some states reach OpenGL at
 * once through the state cache. Others are kept in DeferredStates groups marked by dirty bits
 * until flushDeferredStates issues them before a draw. Shader-visible changes raise the shared
 * change stamp into per-topic stamps. The command handlers at the end decode ring words into these
 * setters.
 */
#include "gfx/render_states.h"

#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/handlers.h"
#include "gfx/texture.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The larger scale factor of the current colour target (1 when it is not window-scaled).
float currentTargetScale(const GlDevice* d) {
    // With no colour target bound, no scale applies.
    const TextureHeader* target = d->currentColour;
    if (!target) return 1.0f;
    const float* pair = nullptr;
    const uint32_t word = resourceWord(&target->resource);
    // Header bit 27 selects targetScaleA and bit 31 selects targetScaleB. Bit 27 wins when both
    // are set. For example, a pair of (2, 1.5) gives 2.
    if (word & (1u << 27))
        pair = d->targetScaleA;
    else if (word & (1u << 31))
        pair = d->targetScaleB;
    return pair ? std::max(pair[0], pair[1]) : 1.0f;
}

// This stores the value for the later flush and marks its group. The dirty bits are 0x01 blend
// factors, 0x02 stencil function, 0x04 stencil ops, 0x08 polygon offset and 0x10 blend equation.
void markDeferred(GlDevice* d, uint32_t& field, uint32_t value, uint32_t dirty) {
    field = value;
    d->deferred.dirty |= dirty;
}

} // namespace

// The stamp is pre-incremented, so the value returned is the new one, and it wraps at 2^32.
uint32_t bumpChangeStamp(GlDevice* device) { return ++device->changeStamp; }

// The four validators pass an accepted value through and map every other value to 0. They run only
// at flush time, so the shadow and the deferred fields keep the raw values.
uint32_t validBlendFactor(uint32_t v) {
    if (v == 1 || (v >= 0x300 && v <= 0x308) || (v >= 0x8001 && v <= 0x8004)) return v;
    return 0;
}

uint32_t validCompareFunc(uint32_t v) { return v >= 0x200 && v <= 0x207 ? v : 0; }

uint32_t validStencilOp(uint32_t v) {
    if (v == 0x150A || (v >= 0x1E00 && v <= 0x1E03) || v == 0x8507 || v == 0x8508) return v;
    return 0;
}

// Two extra codes are folded onto accepted ones: 0xF006 gives 0x8006 and 0xF005 gives 0x800A.
uint32_t validBlendEquation(uint32_t v) {
    switch (v) {
    case 0x8006:
    case 0xF006:
        return 0x8006;
    case 0x8007:
    case 0x8008:
    case 0x800B:
        return v;
    case 0x800A:
    case 0xF005:
        return 0x800A;
    default:
        return 0;
    }
}

void setRenderState(GlDevice* d, uint32_t state, uint32_t value) {
    if (state >= uint32_t(kRenderStateCount)) {
        reportCommandFault(d, kFaultRenderState, "render state number < 174");
        return;
    }
    GlStateCache& c = d->cache;
    DeferredStates& def = d->deferred;
    uint32_t* shadow = d->renderStateShadow;
    // States below kRsDepthFunc have no GL call here. They are only stored, and pixelStateStamp is
    // raised so the pixel stage picks them up.
    if (state < kRsDepthFunc) {
        d->pixelStateStamp = bumpChangeStamp(d);
        shadow[state] = value;
        return;
    }
    switch (state) {
    case kRsDepthFunc:
        setDepthFuncCached(c, validCompareFunc(value));
        break;
    case kRsAlphaFunc:
    case kRsAlphaRef:
        // The comparison is made before the shadow write at the end, so only a real change raises
        // the stamp.
        if (shadow[state] != value) bumpChangeStamp(d);
        break;
    case kRsBlendEnable:
        setCapEnabled(c, GL_BLEND, value != 0);
        break;
    case kRsBlendSrc:
        markDeferred(d, def.blendSrc, value, 0x01);
        break;
    case kRsBlendDst:
        markDeferred(d, def.blendDst, value, 0x01);
        break;
    case kRsDepthWrite:
        setDepthWriteCached(c, uint8_t(value & 0xFF));
        break;
    case kRsColourWriteMask:
        setColourWriteKeyCached(c, colourWriteKeyOf(value));
        break;
    case kRsStencilDepthFail:
        markDeferred(d, def.stencilDepthFail, value, 0x04);
        break;
    case kRsStencilPass:
        markDeferred(d, def.stencilPass, value, 0x04);
        break;
    case kRsStencilFunc:
        markDeferred(d, def.stencilFunc, value, 0x02);
        break;
    case kRsStencilRef:
        markDeferred(d, def.stencilRef, value, 0x02);
        break;
    case kRsStencilReadMask:
        markDeferred(d, def.stencilReadMask, value, 0x02);
        break;
    case kRsStencilWriteMask:
        glStencilMask(value);
        break;
    case kRsBlendEquation:
        markDeferred(d, def.blendEquation, value, 0x10);
        break;
    case kRsBlendColour:
        setBlendColourCached(c, value);
        break;
    case kRsOffsetFactor:
        markDeferred(d, def.offsetFactorBits, value, 0x08);
        break;
    case kRsOffsetUnits:
        markDeferred(d, def.offsetUnitsBits, value, 0x08);
        break;
    case kRsOffsetFill:
        setCapEnabled(c, GL_POLYGON_OFFSET_FILL, value != 0);
        break;
    // A changed value in any of these six states raises fogStamp.
    case 92: case 93: case 94: case 95: case 96: case kRsFogExtra:
        if (shadow[state] != value) d->fogStamp = bumpChangeStamp(d);
        break;
    case kRsDepthTest:
        setCapEnabled(c, GL_DEPTH_TEST, value != 0);
        break;
    case kRsStencilEnable:
        setCapEnabled(c, GL_STENCIL_TEST, value != 0);
        break;
    case kRsStencilFail:
        markDeferred(d, def.stencilFail, value, 0x04);
        break;
    case kRsCullMode:
        // A value of 0 turns culling off. 0x900 culls GL_BACK, and every other non-zero value
        // culls GL_FRONT.
        if (value == 0) {
            clearCap(c, GL_CULL_FACE);
        } else {
            setCap(c, GL_CULL_FACE);
            setCullFaceCached(c, value == 0x900 ? GL_BACK : GL_FRONT);
        }
        break;
    case kRsDepthBias: {
        setCapEnabled(c, GL_POLYGON_OFFSET_FILL, value != 0);
        // The value is read as a signed integer and scaled by the float stored under
        // kRsDepthBiasScale. For example, a value of 2 with a scale of 0.5 gives units of -1.0.
        // The float bits, not the raw value, go to the shadow.
        float units = -(float(int32_t(value)) * std::bit_cast<float>(shadow[kRsDepthBiasScale]));
        value = std::bit_cast<uint32_t>(units); // the shadow keeps the units
        markDeferred(d, def.offsetUnitsBits, value, 0x08);
        break;
    }
    case kRsLineWidth:
        // The width is multiplied by the larger target scale. For example, 1.5 on a target scaled
        // by (2, 1) is drawn 3.0 wide.
        setLineWidthCached(c, std::bit_cast<float>(value) * currentTargetScale(d));
        break;
    case kRsSeparateAlpha:
        // Switching separate alpha on or off dirties both blend groups, because the flush picks
        // the separate or joint GL call from this shadow value.
        if (shadow[state] != value) def.dirty |= 0x11;
        break;
    case kRsBlendEquationAlpha:
        markDeferred(d, def.blendEquationAlpha, value, 0x10);
        break;
    case kRsBlendSrcAlpha:
        markDeferred(d, def.blendSrcAlpha, value, 0x01);
        break;
    case kRsBlendDstAlpha:
        markDeferred(d, def.blendDstAlpha, value, 0x01);
        break;
    default:
        break;
    }
    shadow[state] = value;
}

void flushDeferredStates(GlDevice* d) {
    DeferredStates& def = d->deferred;
    if (def.dirty == 0) return;
    // The separate-or-joint choice reads the shadow at flush time, not when the values were set.
    const bool separate = d->renderStateShadow[kRsSeparateAlpha] != 0;
    if (def.dirty & 0x01) {
        if (separate)
            glBlendFuncSeparate(validBlendFactor(def.blendSrc), validBlendFactor(def.blendDst),
                                validBlendFactor(def.blendSrcAlpha),
                                validBlendFactor(def.blendDstAlpha));
        else
            glBlendFunc(validBlendFactor(def.blendSrc), validBlendFactor(def.blendDst));
    }
    if (def.dirty & 0x02)
        glStencilFunc(validCompareFunc(def.stencilFunc), GLint(def.stencilRef),
                      def.stencilReadMask);
    if (def.dirty & 0x04)
        glStencilOp(validStencilOp(def.stencilFail), validStencilOp(def.stencilDepthFail),
                    validStencilOp(def.stencilPass));
    if (def.dirty & 0x08)
        glPolygonOffset(std::bit_cast<float>(def.offsetFactorBits),
                        std::bit_cast<float>(def.offsetUnitsBits));
    if (def.dirty & 0x10) {
        if (separate)
            glBlendEquationSeparate(validBlendEquation(def.blendEquation),
                                    validBlendEquation(def.blendEquationAlpha));
        else
            glBlendEquation(validBlendEquation(def.blendEquation));
    }
    // Clearing the bits means only groups changed again before the next draw are reissued.
    def.dirty = 0;
}

void setStageState(GlDevice* d, uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= uint32_t(kTextureStages)) {
        reportCommandFault(d, kFaultStageIndex, "texture stage < 4");
        return;
    }
    if (state >= uint32_t(kStageStateCount)) {
        reportCommandFault(d, kFaultStageState, "texture stage state < 32");
        return;
    }
    uint32_t* states = d->stages[stage].states;
    // A changed state 6 raises lodBiasStamp, and repeating the same value raises nothing.
    if (state == 6 && states[6] != value) d->lodBiasStamp = bumpChangeStamp(d);
    // State 8 is capped at maxAnisotropy. For example, 16 with a maximum of 8 stores 8.
    if (state == 8) value = uint32_t(std::min(float(value), d->maxAnisotropy));
    states[state] = value;
}

bool storeVertexShaderConstants(GlDevice* d, int32_t first, const void* data, int32_t count) {
    // The bound is written as count > registers - first so the check cannot overflow. For example,
    // first 190 and count 3 fail because 3 > 192 - 190.
    if (first < 0 || count < 0 || first > kVsConstantRegisters ||
        count > kVsConstantRegisters - first) {
        reportCommandFault(d, kFaultVsConstants, "vertex shader constants within 192 registers");
        return false;
    }
    // One stamp marks the whole batch and each copied register. A count of 0 still raises it.
    uint32_t stamp = bumpChangeStamp(d);
    d->vsConstantsStamp = stamp;
    // Register by register: a fixed 16-byte copy each, where one memcpy of a varying size
    // costs more to start than a few registers take to copy.
    const auto* from = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < count; ++i) {
        std::memcpy(d->vsConstants[first + i], from + size_t(i) * 16, 16);
        d->vsConstantStamps[first + i] = stamp;
    }
    return true;
}

bool alphaTestNeeded(const GlDevice* d, uint32_t stage) {
    const uint32_t* rs = d->renderStateShadow;
    // When the gate state is set, a draw with depth writes off or with depth function 0x202 needs
    // no alpha test.
    if (rs[kRsAlphaTestGate] && (rs[kRsDepthWrite] == 0 || rs[kRsDepthFunc] == 0x202))
        return false;
    if (rs[kRsAlphaTestEnable] == 0) return false;
    const uint32_t func = rs[kRsAlphaFunc];
    const uint32_t ref = rs[kRsAlphaRef];
    // These function and reference pairs are ruled out before any texture is looked at.
    if (func == 0x207 || (func == 0x206 && ref == 0) || (func == 0x203 && ref == 255))
        return false;
    // Stage 4 has no texture to judge by, so the test is kept.
    if (stage == 4) return true;
    if (stage >= uint32_t(kTextureStages)) return false;
    const DeviceTexture* texture = d->stages[stage].texture;
    if (!texture) return false;
    // The texture's alpha range decides. For example, function 0x206 with minAlpha 200 and
    // reference 128 gives 200 < 128, which is false, so no test.
    const uint32_t lo = texture->minAlpha, hi = texture->maxAlpha;
    switch (func) {
    case 0x201: return ref <= hi;
    case 0x202: return lo != hi || lo != ref;
    case 0x203: return ref < hi;
    case 0x204: return lo <= ref;
    case 0x205: return lo < ref && ref < hi;
    case 0x206: return lo < ref;
    default: return false;
    }
}

// The handlers of the state commands sit beside the state code they run, which the compiler
// then folds into them: no call a command beyond the dispatch's own.

void handleRenderState(GlDevice* d) {
    // The words are read in payload order: state, then value.
    const uint32_t state = takeWord(d->ring);
    const uint32_t value = takeWord(d->ring);
    setRenderState(d, state, value);
}

void handleStageState(GlDevice* d) {
    const uint32_t stage = takeWord(d->ring);
    const uint32_t state = takeWord(d->ring);
    const uint32_t value = takeWord(d->ring);
    setStageState(d, stage, state, value);
}

// First register, a block of count x 16 bytes, count. The block's length word is checked
// here against the command's own words, as takeBlock does, without the call.
void handleVsConstants(GlDevice* d) {
    // The payload is first register, length word, that many block words, then count. end points
    // just past the command's words.
    CommandRing& r = d->ring;
    const uint32_t* end = currentCommandEnd(d);
    const uint32_t first = takeWord(r);
    uint32_t* length = r.readCursor;
    // This checks that the length word lies inside the command and that its block fits in the
    // words after it. For example, with 10 words from the length word to end, a length of 9 is the
    // most accepted.
    if (length >= end || *length > uint32_t(end - length - 1)) [[unlikely]] {
        abandonCommand(d, kFaultBlockSize, "block inside its command");
        return;
    }
    const uint32_t words = *length;
    uint32_t* block = length + 1;
    r.readCursor = block + words;
    // The count word must still lie before end.
    if (r.readCursor >= end) [[unlikely]] {
        abandonCommand(d, kFaultShortPayload, "command payload fits its layout");
        return;
    }
    const uint32_t count = takeWord(r);
    // The count is tested first so count * 4 cannot wrap. Each register needs four words of the
    // block.
    if (count > uint32_t(kVsConstantRegisters) || count * 4 > words) [[unlikely]] {
        reportCommandFault(d, kFaultVsConstants, "vertex shader constants within 192 registers");
        return;
    }
    storeVertexShaderConstants(d, int32_t(first), block, int32_t(count));
}
