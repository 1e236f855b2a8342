/*
 * Builds a read-only view of the device's render states, texture stages and lights, and folds what
 * the fixed-function generators depend on into CRC keys. The vertex key takes lighting states,
 * counts of enabled lights by type, each stage's coordinate source and a normalised copy of the
 * format code. The pixel key takes each active stage's combiner operations, arguments and result
 * register, then selected output-mask bits. Both keys end with the fog flag. Parts that are
 * cleared or left out make set-ups differing only there share a key.
 */
#include "gfx/fixed/fixed_state.h"

#include "gfx/crc32.h"
#include "gfx/gl_device.h"

uint32_t FixedFunctionState::stageState(uint32_t stage, uint32_t n) const {
    return stages[stage].states[n];
}

uint32_t FixedFunctionState::lightType(uint32_t slot) const { return lights[slot].type; }

bool FixedFunctionState::lightEnabled(uint32_t slot) const { return lights[slot].enable != 0; }

// The view points into the device's arrays instead of holding values, so it reflects later state
// changes and must not outlive the device.
FixedFunctionState fixedFunctionStateOf(const GlDevice* device) {
    FixedFunctionState state;
    state.renderStates = device->renderStateShadow;
    state.stages = device->stages;
    state.lights = device->lights;
    return state;
}

LightCounts countEnabledLights(const FixedFunctionState& state) {
    LightCounts counts;
    for (uint32_t slot = 0; slot < uint32_t(kLights); ++slot) {
        // A light of a type outside 1-3 counts in total but in no byType slot.
        if (!state.lightEnabled(slot)) continue;
        ++counts.total;
        const uint32_t type = state.lightType(slot);
        if (type >= 1 && type <= 3) ++counts.byType[type];
    }
    return counts;
}

bool fixedFogEnabled(const FixedFunctionState& state) {
    return state.renderState(kRsFogEnable) != 0 && state.renderState(kRsFogMode) == 3;
}

namespace {

bool asksForReflection(uint32_t texCoordIndex) {
    // Only these two upper-half values count as asking for reflection; other generated-coordinate
    // modes do not keep the normal bit.
    return texCoordIndex == 0x10000 || texCoordIndex == 0x30000;
}

} // namespace

uint32_t fixedVertexShaderKey(const FixedFunctionState& state, uint32_t formatCode) {
    const LightCounts counts = countEnabledLights(state);
    bool reflection = false;
    for (uint32_t n = 0; n < uint32_t(kTextureStages); ++n)
        reflection = reflection || asksForReflection(state.stageState(n, kTssTexCoordIndex));
    // Reflection generation writes its coordinates only for formats with a normal, so the
    // normal bit stays in the key while a stage asks for it.
    const uint32_t normalClear = reflection ? 0u : kFormatNormal;

    uint32_t reg = kCrcRegisterStart;
    uint32_t code = formatCode;
    const uint32_t lighting = state.renderState(kRsLighting);
    reg = crcRegisterWord(reg, lighting);
    // With lighting on, the material sources and per-type light counts enter the key, and the
    // format's diffuse and specular bits are cleared. The normal bit is cleared unless a light is
    // enabled or a stage asks for reflection.
    if (lighting != 0) {
        reg = crcRegisterWord(reg, state.renderState(kRsKeyOnlyB));
        reg = crcRegisterWord(reg, state.renderState(kRsKeyOnlyA));
        reg = crcRegisterWord(reg, state.renderState(kRsAmbientSource));
        reg = crcRegisterWord(reg, state.renderState(kRsEmissiveSource));
        reg = crcRegisterWord(reg, counts.byType[kLightPoint]);
        reg = crcRegisterWord(reg, counts.byType[kLightSpot]);
        reg = crcRegisterWord(reg, counts.byType[kLightDirectional]);
        code &= ~(kFormatDiffuse | kFormatSpecular);
        if (counts.total != 0) {
            reg = crcRegisterWord(reg, state.renderState(kRsSpecularSource));
            reg = crcRegisterWord(reg, state.renderState(kRsDiffuseSource));
        } else {
            code &= ~normalClear;
        }
    } else {
        code &= ~normalClear;
    }

    uint32_t usedSets = 0;
    for (uint32_t n = 0; n < uint32_t(kTextureStages); ++n) {
        const uint32_t s = state.stageState(n, kTssTexCoordIndex);
        const uint32_t hi = s >> 16, lo = s & 0xFFFF;
        // A nonzero upper half enters the key by its mode alone and marks no set as used. A
        // pass-through index below both the format's original set count and 7 is marked used; any
        // other index enters as 0.
        if (hi != 0) {
            reg = crcRegisterWord(reg, hi);
        } else if (lo < formatSetCount(code) && lo < kMaxPassedSets) {
            usedSets |= 1u << lo;
            reg = crcRegisterWord(reg, lo);
        } else {
            reg = crcRegisterWord(reg, 0);
        }
    }
    // Worked example: stages passing sets 0 and 2 give usedSets 0b101. highest becomes 3, the size
    // bits of set 1 (bits 18-19) and of sets 3-7 are cleared, and the count field (bits 8-11) is
    // rewritten to 3.
    uint32_t highest = 0;
    for (uint32_t set = 0; set < 8; ++set) {
        if (usedSets & (1u << set))
            highest = set + 1;
        else
            code &= ~(3u << (16 + 2 * set));
    }
    code = (code & ~0xF00u) | (highest << 8);
    reg = crcRegisterWord(reg, code);
    reg = crcRegisterWord(reg, fixedFogEnabled(state) ? 1 : 0);
    return reg;
}

namespace {

// Argument slots used by each combiner operation: bit k for slot k; 0 = inactive.
uint32_t operationSlots(uint32_t op) {
    switch (op) {
    case 2: return 0x2;
    case 3: return 0x4;
    case 4:
    case 7:
    case 14: return 0x6;
    case 23: return 0x7;
    default: return 0;
    }
}

uint32_t feedOperation(uint32_t reg, const FixedFunctionState& state, uint32_t stage,
                       uint32_t opState, uint32_t tag, bool* active) {
    const uint32_t op = state.stageState(stage, opState);
    // The colour operation carries tag 0x10000, so it never hashes like an alpha operation with
    // equal values. An inactive operation feeds only this word. Argument slot k is read from
    // opState + 1 + k (colour 13-15, alpha 17-19), and unused slots enter as 0 so stale argument
    // states cannot change the key.
    reg = crcRegisterWord(reg, op | tag);
    const uint32_t slots = operationSlots(op);
    *active = slots != 0;
    if (!*active) return reg;
    for (uint32_t slot = 0; slot < 3; ++slot) {
        const uint32_t arg = (slots & (1u << slot)) ? state.stageState(stage, opState + 1 + slot) : 0;
        reg = crcRegisterWord(reg, arg | tag);
    }
    return reg;
}

} // namespace

uint32_t fixedPixelShaderKey(const FixedFunctionState& state, uint32_t vertexOutputMask) {
    uint32_t reg = kCrcRegisterStart;
    for (uint32_t n = 0; n < uint32_t(kTextureStages); ++n) {
        bool colourActive = false, alphaActive = false;
        reg = feedOperation(reg, state, n, kTssColourOp, 0x10000, &colourActive);
        reg = feedOperation(reg, state, n, kTssAlphaOp, 0, &alphaActive);
        // Feeding stops at the first stage with neither operation in the table, so later stages
        // never affect the key; only stages reaching here feed their result argument.
        if (!colourActive && !alphaActive) break;
        reg = crcRegisterWord(reg, state.stageState(n, kTssResultArg));
    }
    // On purpose every colour and coordinate bit of the output mask, not only those of stages
    // with operation 2: any textured stage reads t<n> or BLANK_COL by its bit, and the narrower
    // key gave two texts one key. A shipped cache keyed the narrower way serves no pixel shader.
    reg = crcRegisterWord(reg, vertexOutputMask & 0xFC0u);
    reg = crcRegisterWord(reg, fixedFogEnabled(state) ? 1 : 0);
    return reg;
}
