#pragma once
// Per-program records of where the device's uniforms are, and what was last sent to them.
// Both begin with the same fields, so that the texture-scale code works on either.
#include <cstdint>

inline constexpr int kShaderLights = 8;
inline constexpr int kShaderTextureStages = 4;

struct ProgramDataCommon {
    int32_t count = 0;    // vertex: registers of "c"; pixel: first register + elements of "psc"
    uint32_t program = 0; // the separable program, or 0: uniforms go to the current program
    int32_t locationCount = 0; // positive: owned
    int32_t* locations = nullptr;
    int32_t textureScaleLocation = -1; // "D3D_PVRTC_UVSCALE"
    float textureScaleCache[8] = {};   // x, y of stages 0..3
    int32_t textureScaleCount = 0;     // declared elements
};

struct VertexProgramData : ProgramDataCommon {
    int32_t constantsLocation = -1; // "c"
    int32_t screenConstantLocation = -1;
    int32_t fogParamsLocation = -1;
    int32_t renderTargetScaleLocation = -1;
    int32_t modelViewProjectionLocation = -1;
    int32_t modelViewLocation = -1;
    int32_t modelViewInverseLocation = -1;
    int32_t projectionLocation = -1;
    int32_t modelViewCount = 0;
    int32_t modelViewInverseCount = 0;
    uint32_t matrixArrayStamp = 0;
    uint32_t blockBStamp = 0;
    uint32_t textureMatrixStamps[kShaderTextureStages] = {};
    int32_t globalAmbientLocation = -1;
    int32_t materialAmbientLocation = -1;
    int32_t materialDiffuseLocation = -1;
    int32_t materialSpecularLocation = -1;
    int32_t materialEmissiveLocation = -1;
    int32_t materialPowerLocation = -1;
    int32_t lightDirectionLocations[kShaderLights];
    int32_t lightPositionLocations[kShaderLights];
    int32_t lightAttenuationLocations[kShaderLights];
    int32_t lightSpotLocations[kShaderLights];
    int32_t textureMatrixLocations[kShaderTextureStages];
    int32_t lightAmbientLocation = -1;
    int32_t lightDiffuseLocation = -1;
    uint32_t materialStamp = 0;
    uint32_t ambientColourCache = 0;
    uint32_t lightStamp = 0;
    int32_t lightCount = 0;
    uint32_t screenConstantStamp = 0;
    uint32_t renderTargetScaleStamp = 0;
    float* constantCopy = nullptr; // count four-float elements last sent to "c"

    VertexProgramData();
};

struct PixelProgramData : ProgramDataCommon {
    int32_t constantsLocation = -1; // "psc"
    int32_t alphaRefSignLocation = -1;
    int32_t linearDepthLocation = -1;
    int32_t lodBiasLocation = -1;
    int32_t shadowParamsLocation = -1;
    int32_t gammaFactorsLocation = -1;
    int32_t yuvFactorsLocation = -1;
    float lodBias[4] = {};
    int32_t integerAlphaRef = 0; // "D3D_ALPHA_REF_SIGN" is an ivec2
    uint32_t alphaKeyCache = 0;
    uint32_t shadowFuncCache = 0;
    uint32_t gammaStamp = 0;
    int32_t gammaCount = 0;
    uint32_t blockAStamp = 0;
    int32_t textureFactorLocation = -1;
    uint32_t textureFactorCache = 0;
    int32_t bumpLocations[kShaderTextureStages];
    uint32_t bumpStamps[kShaderTextureStages] = {};
    int32_t constantElements = 0; // declared elements of "psc"

    PixelProgramData();
};

class VertexStageShader;
class PixelStageShader;

// Run once per program data, right after its locations were fetched. program: the linked
// program (current), or 0 when the data's own separable program is used.
void discoverVertexUniforms(VertexProgramData& data, const VertexStageShader& stage,
                            uint32_t program);
void discoverPixelUniforms(PixelProgramData& data, const PixelStageShader& stage,
                           uint32_t program);

// Frees what the data owns (owned locations and the constant copy).
void releaseProgramData(VertexProgramData& data);
void releaseProgramData(PixelProgramData& data);
