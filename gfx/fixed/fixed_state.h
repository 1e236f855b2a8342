#pragma once
// The device state that fixed-function shaders depend on, as a read-only view, and the two
// 32-bit keys computed from it at every draw that uses the fixed-function pipeline.
#include <cstdint>

struct GlDevice;
struct TextureStage;
struct LightRecord;

// Render states read by the generators.
enum FixedRenderState : uint32_t {
    kRsFogEnable = 92,
    kRsFogMode = 93,
    kRsLighting = 102,
    kRsSpecularEnable = 103,
    kRsKeyOnlyA = 104, // enters the vertex key only
    kRsKeyOnlyB = 105,
    kRsSpecularSource = 110,
    kRsDiffuseSource = 111,
    kRsAmbientSource = 112,
    kRsEmissiveSource = 113,
};

// Texture stage states read by the generators.
enum FixedStageState : uint32_t {
    kTssColourOp = 12,
    kTssColourArg0 = 13,
    kTssAlphaOp = 16,
    kTssAlphaArg0 = 17,
    kTssResultArg = 20,
    kTssTexCoordIndex = 28,
};

// Light types of a light record's first word.
enum FixedLightType : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

// Vertex format code bits (fixed-function vertex formats).
inline constexpr uint32_t kFormatPositionMask = 0xE;
inline constexpr uint32_t kFormatNormal = 0x10;
inline constexpr uint32_t kFormatDiffuse = 0x40;
inline constexpr uint32_t kFormatSpecular = 0x80;
inline constexpr uint32_t formatSetCount(uint32_t code) { return (code >> 8) & 0xF; }
// 0 two, 1 three, 2 four, 3 one component.
inline constexpr uint32_t formatSetSize(uint32_t code, uint32_t set) {
    return (code >> (16 + 2 * set)) & 3;
}

// Coordinate sets a stage can pass through: set s arrives in register v(s + 9), and there
// are 16 registers.
inline constexpr uint32_t kMaxPassedSets = 7;

// Vertex shader output mask bits.
inline constexpr uint32_t kOutputDiffuse = 0x40;
inline constexpr uint32_t kOutputSpecular = 0x80;
inline constexpr uint32_t outputTexCoord(uint32_t n) { return 0x100u << n; }

struct FixedFunctionState {
    const uint32_t* renderStates = nullptr; // kRenderStateCount words
    const TextureStage* stages = nullptr;   // kTextureStages
    const LightRecord* lights = nullptr;    // kLights

    uint32_t renderState(uint32_t n) const { return renderStates[n]; }
    uint32_t stageState(uint32_t stage, uint32_t n) const;
    uint32_t lightType(uint32_t slot) const;
    bool lightEnabled(uint32_t slot) const;
};

FixedFunctionState fixedFunctionStateOf(const GlDevice* device);

struct LightCounts {
    uint32_t total = 0;
    uint32_t byType[4] = {}; // index = light type 1-3
};
LightCounts countEnabledLights(const FixedFunctionState& state);

// Fog is generated when render state 92 is on and 93 (the fog mode) is 3.
bool fixedFogEnabled(const FixedFunctionState& state);

// The key of the vertex shader for a fixed-function format under the current state.
uint32_t fixedVertexShaderKey(const FixedFunctionState& state, uint32_t formatCode);
// The key of the pixel shader for the current stage set-up, given the vertex shader's
// output mask.
uint32_t fixedPixelShaderKey(const FixedFunctionState& state, uint32_t vertexOutputMask);

// The pair key of a vertex and a pixel key (32-bit Cantor pairing) naming a ".lnk" file.
constexpr uint32_t fixedPairKey(uint32_t vertexKey, uint32_t pixelKey) {
    const uint32_t s = vertexKey + pixelKey;
    return pixelKey + ((s * (s + 1u)) >> 1);
}
