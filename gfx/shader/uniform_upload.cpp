// The uniform upload of one draw, in four variants, and the pixel constant command.
#include "gfx/shader/uniform_upload.h"

#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/texture.h"
#include "gfx/texture_format.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/program_cache.h"
#include "gfx/shader/stage_shader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr float kByteScale = 0.003921569f; // 1 / 255

// Uniform calls on the current program.
struct LinkedCalls {
    // Each call ignores the program argument and writes to whichever program glUseProgram made
    // current, so upload binds the entry before any call. The signatures match PipelineCalls, so
    // either struct can be upload's Calls parameter.
    static void v1(GLuint, GLint l, GLsizei n, const float* v) { glUniform1fv(l, n, v); }
    static void v2(GLuint, GLint l, GLsizei n, const float* v) { glUniform2fv(l, n, v); }
    static void v3(GLuint, GLint l, GLsizei n, const float* v) { glUniform3fv(l, n, v); }
    static void v4(GLuint, GLint l, GLsizei n, const float* v) { glUniform4fv(l, n, v); }
    static void i2(GLuint, GLint l, GLsizei n, const GLint* v) { glUniform2iv(l, n, v); }
};

// Uniform calls on a separable program.
struct PipelineCalls {
    // These write to the named program directly, whether or not it is current, which lets
    // separable programs in a bound pipeline be updated.
    static void v1(GLuint p, GLint l, GLsizei n, const float* v) { glProgramUniform1fv(p, l, n, v); }
    static void v2(GLuint p, GLint l, GLsizei n, const float* v) { glProgramUniform2fv(p, l, n, v); }
    static void v3(GLuint p, GLint l, GLsizei n, const float* v) { glProgramUniform3fv(p, l, n, v); }
    static void v4(GLuint p, GLint l, GLsizei n, const float* v) { glProgramUniform4fv(p, l, n, v); }
    static void i2(GLuint p, GLint l, GLsizei n, const GLint* v) { glProgramUniform2iv(p, l, n, v); }
};

// Render-state and stage-state words hold raw float bits; this reinterprets the bits rather than
// converting the integer value.
float asFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

// Unpacks a packed ARGB word into RGBA floats in 0..1, so 0x80FF0000 gives (1, 0, 0, 0.502).
void colourOf(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) * kByteScale;
    out[1] = float((argb >> 8) & 0xFF) * kByteScale;
    out[2] = float(argb & 0xFF) * kByteScale;
    out[3] = float(argb >> 24) * kByteScale;
}

// Plain unsigned comparison: a group whose stamp equals the entry's last upload stamp counts as
// unchanged.
bool newer(uint32_t stamp, uint32_t than) { return stamp > than; }

// Row vector (x, y, z, w) times a row-major matrix.
void transformPoint(const float p[4], const float* m, float out[4]) {
    // m[12 + c] is the fourth row, so with w = 1 the point picks up the matrix translation.
    for (int c = 0; c < 4; ++c)
        out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + p[3] * m[12 + c];
}

// Uses only the upper three rows, so translation is ignored, then normalises; a zero-length result
// stays zero instead of dividing by zero.
void transformDirection(const float d[3], const float* m, float out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = d[0] * m[c] + d[1] * m[4 + c] + d[2] * m[8 + c];
    float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length == 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    for (int c = 0; c < 3; ++c) out[c] /= length;
}

// Matrix and block storage is kept as 32-bit words; this views it as floats in place.
const float* matrixOf(const uint32_t* words) { return reinterpret_cast<const float*>(words); }

// A texture matrix, with texel-addressed textures scaled to texels and flipped.
void textureMatrix(const GlDevice* d, int stage, float out[16]) {
    // Starts from matrix slot 2 + stage, so stage 0 reads slot 2.
    std::memcpy(out, matrixOf(d->matrixSlots[2 + stage]), sizeof(float) * 16);
    const DeviceTexture* texture = d->stages[stage].texture;
    if (!texture || !usesTexelCoordinates(texture)) return;
    float w = 1.0f, h = 1.0f;
    textureSizeOf(d, texture, &w, &h);
    // Forces the bottom-right element to 1 before rescaling, whatever the slot held.
    out[15] = 1.0f;
    const float scale[16] = {1.0f / w, 0, 0, 0, 0, 1.0f / h, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};
    // Row-vector order: a coordinate is first divided by the size, then the flip maps v to 1 - v.
    // With h = 256, texel row 64 becomes 0.25 and then 0.75.
    multiplyMatrix44(out, out, scale);
    multiplyMatrix44(out, out, flip);
}

// The enabled lights gathered by type (point, spot, directional).
template <typename Calls>
void sendLights(const GlDevice* d, VertexProgramData& v) {
    // Slots fill in the order lights are found, so slot k is the k-th enabled light after grouping
    // by type; unused slots stay zero.
    float ambient[kShaderLights][4] = {};
    float diffuse[kShaderLights][4] = {};
    const float* view = matrixOf(d->matrixSlots[0]);
    int k = 0;
    // Type order 1, 2, 3 decides which lights get the first slots; once kShaderLights slots are
    // taken, later lights are dropped.
    for (uint32_t type : {1u, 2u, 3u}) {
        for (int i = 0; i < kLights && k < kShaderLights; ++i) {
            const LightRecord& light = d->lights[i];
            if (!light.enable || light.type != type) continue;
            if (type == 2 || type == 3) {
                float direction[3];
                // Directions are moved into view space with matrix slot 0 and then normalised.
                transformDirection(light.direction, view, direction);
                if (v.lightDirectionLocations[k] != -1)
                    Calls::v3(v.program, v.lightDirectionLocations[k], 1, direction);
            }
            if (type == 1 || type == 2) {
                const float* at = light.position;
                const float point[4] = {at[0], at[1], at[2], 1.0f};
                float position[4];
                // Positions are treated as points with w = 1, so the view translation applies;
                // only x, y and z are sent.
                transformPoint(point, view, position);
                if (v.lightPositionLocations[k] != -1)
                    Calls::v3(v.program, v.lightPositionLocations[k], 1, position);
                // The range travels in the fourth component, beside the three attenuation factors.
                const float attenuation[4] = {light.attenuation[0], light.attenuation[1],
                                              light.attenuation[2], light.range};
                if (v.lightAttenuationLocations[k] != -1)
                    Calls::v4(v.program, v.lightAttenuationLocations[k], 1, attenuation);
            }
            if (type == 2 && v.lightSpotLocations[k] != -1) {
                // Sends the cosines of the half angles plus the reciprocal of their gap. With phi
                // = 1.0 and theta = 0.5, outer is about 0.8776, inner about 0.9689, and the last
                // term about 10.95.
                float outer = std::cos(light.phi * 0.5f), inner = std::cos(light.theta * 0.5f);
                const float spot[4] = {outer, inner, light.falloff, 1.0f / (inner - outer)};
                Calls::v4(v.program, v.lightSpotLocations[k], 1, spot);
            }
            // Colours are copied for every gathered light, whether or not its type used the
            // per-slot location uniforms.
            std::memcpy(ambient[k], light.ambient, sizeof(float) * 4);
            std::memcpy(diffuse[k], light.diffuse, sizeof(float) * 4);
            ++k;
        }
    }
    // Declared arrays may be longer than the eight lights there are.
    GLsizei n = std::min(v.lightCount, kShaderLights);
    // Ambient and diffuse each go as a whole array in one call, after all slots are known.
    if (v.lightDiffuseLocation != -1) Calls::v4(v.program, v.lightDiffuseLocation, n, diffuse[0]);
    if (v.lightAmbientLocation != -1) Calls::v4(v.program, v.lightAmbientLocation, n, ambient[0]);
}

// The runs of "c" registers whose stamps and values changed.
template <typename Calls>
void sendVertexConstants(const GlDevice* d, VertexProgramData& v, uint32_t first, uint32_t last) {
    // Nothing is sent without a location, with no declared registers, or when the shader's first
    // register lies past the register file.
    if (v.constantsLocation == -1 || v.count <= 0 || first >= uint32_t(kVsConstantRegisters))
        return;
    // Only registers that exist are sent.
    int32_t n = std::min<int32_t>(v.count, int32_t(kVsConstantRegisters - first));
    // Element i of the uniform array maps to register first + i.
    const float* registers = d->vsConstants[first];
    // With this cap flag set, the whole range is sent in one call and the shadow copy is
    // refreshed, skipping the per-register comparison.
    if (d->caps[kCapVivante]) {
        std::memcpy(v.constantCopy, registers, sizeof(float) * 4 * size_t(n));
        Calls::v4(v.program, v.constantsLocation, n, registers);
        return;
    }
    // A register is resent only if its stamp is newer than this entry's last upload and its value
    // differs from the copy last sent; consecutive such registers form one call. If registers 3,
    // 4, 5 and 7 qualify, two calls go out: three elements at location + 3 and one at location +
    // 7.
    for (int32_t i = 0; i < n;) {
        auto changed = [&](int32_t e) {
            return newer(d->vsConstantStamps[first + e], last) &&
                   std::memcmp(registers + 4 * e, v.constantCopy + 4 * e, sizeof(float) * 4) != 0;
        };
        if (!changed(i)) {
            ++i;
            continue;
        }
        int32_t end = i + 1;
        while (end < n && changed(end)) ++end;
        // The copy is updated as each run is sent, so later uploads compare against what the
        // program now holds.
        std::memcpy(v.constantCopy + 4 * i, registers + 4 * i, sizeof(float) * 4 * size_t(end - i));
        Calls::v4(v.program, v.constantsLocation + i, end - i, registers + 4 * i);
        i = end;
    }
}

// Sends two vec4s: the fog colour, then start, end, density, and density divided by (end - start).
// With start 10, end 110 and density 0.5 the last value is 0.005. Unless render state 93 is 3 and
// state 92 is nonzero, all eight values are zero.
template <typename Calls>
void sendFog(const GlDevice* d, VertexProgramData& v) {
    const uint32_t* rs = d->renderStateShadow;
    float fog[8] = {};
    if (rs[93] == 3 && rs[92] != 0) {
        colourOf(rs[138], fog);
        float start = asFloat(rs[94]), end = asFloat(rs[95]), density = asFloat(rs[96]);
        fog[4] = start;
        fog[5] = end;
        fog[6] = density;
        fog[7] = density / (end - start);
    }
    if (v.fogParamsLocation != -1) Calls::v4(v.program, v.fogParamsLocation, 2, fog);
}

// The case is chosen by the declared array size. A program without a 256-entry array gets the
// three colour factors as one vec3. Gamma mode 2 sends the device's own table. Otherwise each
// channel gets (i / 255) raised to its factor, clamped to 0..1, so factor 2 gives entry 128 about
// 0.252.
template <typename Calls>
void sendGamma(const GlDevice* d, PixelProgramData& p) {
    if (p.gammaFactorsLocation == -1) return;
    if (p.gammaCount != 256) {
        Calls::v3(p.program, p.gammaFactorsLocation, 1, d->colourFactors);
        return;
    }
    if (d->gammaMode == 2) {
        Calls::v3(p.program, p.gammaFactorsLocation, 256, d->gammaTable[0]);
        return;
    }
    float table[256][3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            table[i][c] = std::clamp(std::pow(float(i) / 255.0f, d->colourFactors[c]), 0.0f, 1.0f);
    Calls::v3(p.program, p.gammaFactorsLocation, 256, table[0]);
}

// The texture-coordinate scales of the bound textures.
template <typename Calls>
void sendTextureScale(const GlDevice* d, ProgramDataCommon* data) {
    // low marks a change in stage 0 or 1, and high a change in any later stage; each vec4 holds
    // the x and y scales of two stages.
    bool low = false, high = false;
    for (int t = 0; t < kTextureStages; ++t) {
        const DeviceTexture* texture = d->stages[t].texture;
        if (!texture) continue;
        float* cache = data->textureScaleCache + 2 * t;
        // Unchanged and empty stages leave both the cache and the flags alone, so an unbound stage
        // keeps its last scale.
        if (cache[0] == texture->texScaleX && cache[1] == texture->texScaleY) continue;
        cache[0] = texture->texScaleX;
        cache[1] = texture->texScaleY;
        (t < 2 ? low : high) = true;
    }
    // A change in stage 2 or later sends both vec4s from the start of the cache; a change only in
    // stages 0 or 1 sends one. The count is then clamped to the declared array length.
    int32_t n = high ? 2 : low ? 1 : 0;
    n = std::min(n, data->textureScaleCount);
    if (n > 0) Calls::v4(data->program, data->textureScaleLocation, n, data->textureScaleCache);
}

// Of the stage and record pointers, only vertexStage is read, and it only supplies the first
// constant register (0 when it is null).
template <typename Calls, bool Pipeline, bool IntegerAlpha>
void upload(ProgramEntry* entry, const PixelShaderRecord*, VertexStageShader* vertexStage,
            PixelStageShader*) {
    GlDevice* d = gDevice;
    VertexProgramData& v = *entry->vertexData;
    PixelProgramData& p = *entry->pixelData;
    // Bound at every upload (cached): other programs may have been bound since the last
    // upload of this one without a change of state.
    if (Pipeline) {
        // A current program overrides a bound pipeline in GL, so the program is cleared first.
        // Zeroing cache.program keeps useProgramCached from skipping its next glUseProgram.
        if (!d->cache.pipelineBound || d->cache.pipeline != entry->glName) {
            glUseProgram(0);
            glBindProgramPipeline(entry->glName);
            d->cache.program = 0;
            d->cache.pipelineBound = 1;
            d->cache.pipeline = entry->glName;
        }
    } else {
        useProgramCached(d->cache, entry->glName);
    }
    // The grouped checks run only when the device's change stamp has moved since this entry's last
    // upload. Every run bumps the device stamp, so uploading any other entry in between also makes
    // this one run its checks again.
    if (entry->lastUpload != d->changeStamp) {
        // Groups with device stamps are compared against this value with newer; the rest use
        // per-program stamps or cached values and are compared for equality.
        const uint32_t last = entry->lastUpload;
        const uint32_t* rs = d->renderStateShadow;
        if (newer(d->vsConstantsStamp, last))
            sendVertexConstants<Calls>(d, v, vertexStage ? vertexStage->firstConstant : 0, last);
        // This is an equality test rather than newer, so any change of the device stamp resends.
        if (d->screenConstantStamp != v.screenConstantStamp) {
            if (v.screenConstantLocation != -1)
                Calls::v4(v.program, v.screenConstantLocation, 1, d->screenConstant);
            v.screenConstantStamp = d->screenConstantStamp;
        }
        if (d->renderTargetScaleStamp != v.renderTargetScaleStamp) {
            if (v.renderTargetScaleLocation != -1)
                Calls::v4(v.program, v.renderTargetScaleLocation, 1, d->renderTargetScale);
            v.renderTargetScaleStamp = d->renderTargetScaleStamp;
        }
        if (newer(d->fogStamp, last)) sendFog<Calls>(d, v);

        // These groups are sent only while the device has a current vertex shader; otherwise their
        // per-program stamps stay as they are, so they are sent once a shader is set.
        if (d->currentVertexShader) {
            // One stamp covers both the model-view and inverse arrays; each count is clamped to
            // the matrices held, at four vec4s per matrix.
            if (newer(d->matrixArrayAStamp, v.matrixArrayStamp)) {
                // Declared arrays may be longer than the matrix arrays.
                constexpr int32_t kElements = kMatrixArrayMatrices * 4;
                if (v.modelViewLocation != -1)
                    Calls::v4(v.program, v.modelViewLocation, std::min(v.modelViewCount, kElements),
                              matrixOf(d->matrixArrayA[0]));
                if (v.modelViewInverseLocation != -1)
                    Calls::v4(v.program, v.modelViewInverseLocation,
                              std::min(v.modelViewInverseCount, kElements),
                              matrixOf(d->matrixArrayB[0]));
                v.matrixArrayStamp = d->matrixArrayAStamp;
            }
            if (newer(d->blockBStamp, v.blockBStamp)) {
                if (v.projectionLocation != -1)
                    Calls::v4(v.program, v.projectionLocation, 4, matrixOf(d->blockB));
                if (v.modelViewProjectionLocation != -1)
                    Calls::v4(v.program, v.modelViewProjectionLocation, 4, matrixOf(d->blockB));
                v.blockBStamp = d->blockBStamp;
            }
            // Each stage's texture matrix is rebuilt only when its slot stamp differs; stages
            // without a location keep their old stamp.
            for (int t = 0; t < kShaderTextureStages; ++t) {
                if (v.textureMatrixLocations[t] == -1 ||
                    d->matrixSlotStamps[2 + t] == v.textureMatrixStamps[t])
                    continue;
                float m[16];
                textureMatrix(d, t, m);
                Calls::v4(v.program, v.textureMatrixLocations[t], 4, m);
                v.textureMatrixStamps[t] = d->matrixSlotStamps[2 + t];
            }
            for (int t = 0; t < kShaderTextureStages; ++t) {
                if (p.bumpLocations[t] == -1 || d->stageStamps[t] == p.bumpStamps[t]) continue;
                float bump[4];
                // Stage states 22 to 25 hold the four bump factors as float bits. For
                // texel-addressed textures, the first two are divided by the width and the last
                // two by the height, so 2.0 on a 512-wide texture becomes 1/256.
                for (int i = 0; i < 4; ++i) bump[i] = asFloat(d->stages[t].states[22 + i]);
                const DeviceTexture* texture = d->stages[t].texture;
                if (texture && usesTexelCoordinates(texture)) {
                    float w = 1.0f, h = 1.0f;
                    textureSizeOf(d, texture, &w, &h);
                    bump[0] /= w;
                    bump[1] /= w;
                    bump[2] /= h;
                    bump[3] /= h;
                }
                Calls::v4(p.program, p.bumpLocations[t], 1, bump);
                p.bumpStamps[t] = d->stageStamps[t];
            }
        }

        // Unlike the vertex path, all registers from 0 go in one call, capped by the register file
        // and the declared element count.
        if (p.count != 0 && newer(d->pixelStateStamp, last) && p.constantsLocation != -1) {
            // Only registers that exist, and no more elements than declared.
            int32_t n = std::min({p.count, p.constantElements, int32_t(kPsConstantRegisters)});
            if (n > 0) Calls::v4(p.program, p.constantsLocation, n, d->psConstants[0]);
        }
        // Both render states go into one key, so a change of either resends. The integer variants
        // send the pair as an ivec2, the others as a vec2.
        uint32_t alphaKey = rs[58] << 16 | rs[61];
        if (alphaKey != p.alphaKeyCache) {
            int32_t pair[2];
            alphaRefSign(rs[58], rs[61], pair);
            if (p.alphaRefSignLocation != -1) {
                if (IntegerAlpha) {
                    Calls::i2(p.program, p.alphaRefSignLocation, 1, pair);
                } else {
                    const float f[2] = {float(pair[0]), float(pair[1])};
                    Calls::v2(p.program, p.alphaRefSignLocation, 1, f);
                }
            }
            p.alphaKeyCache = alphaKey;
        }
        if (newer(d->depthParamsStamp, last) && p.linearDepthLocation != -1)
            Calls::v3(p.program, p.linearDepthLocation, 1, d->depthParams);
        if (newer(d->lodBiasStamp, last) && p.lodBiasLocation != -1)
            Calls::v4(p.program, p.lodBiasLocation, 1, p.lodBias);
        if (rs[156] != p.shadowFuncCache) {
            // Two of the four handled functions add the bias and the other two only set a sign;
            // any other value sends zeros. The bias depends on whether the depth-texture cap is
            // set.
            float bias = d->caps[kCapDepthTexture] ? 0.001f : 0.007843138f;
            float params[2] = {0.0f, 0.0f};
            switch (rs[156]) {
            case 0x201: params[0] = -1.0f; params[1] = bias; break;
            case 0x203: params[0] = -1.0f; break;
            case 0x204: params[0] = 1.0f; params[1] = bias; break;
            case 0x206: params[0] = 1.0f; break;
            default: break;
            }
            if (p.shadowParamsLocation != -1) Calls::v2(p.program, p.shadowParamsLocation, 1, params);
            p.shadowFuncCache = rs[156];
        }
        if (d->gammaStamp != p.gammaStamp) {
            sendGamma<Calls>(d, p);
            p.gammaStamp = d->gammaStamp;
        }
        if (d->blockAStamp != p.blockAStamp) {
            if (p.yuvFactorsLocation != -1)
                Calls::v4(p.program, p.yuvFactorsLocation, 4, matrixOf(d->blockA));
            p.blockAStamp = d->blockAStamp;
        }

        if (d->currentVertexShader) {
            // Compared against the raw packed word, so the colour is only converted when it
            // changes.
            if (rs[115] != v.ambientColourCache) {
                float c[4];
                colourOf(rs[115], c);
                if (v.globalAmbientLocation != -1) Calls::v4(v.program, v.globalAmbientLocation, 1, c);
                v.ambientColourCache = rs[115];
            }
            // blockC is read as four vec4 colours followed by one float power, 17 floats in all.
            if (d->blockCStamp != v.materialStamp) {
                const float* m = matrixOf(d->blockC);
                const int32_t parts[4] = {v.materialDiffuseLocation, v.materialAmbientLocation,
                                          v.materialSpecularLocation, v.materialEmissiveLocation};
                for (int i = 0; i < 4; ++i)
                    if (parts[i] != -1) Calls::v4(v.program, parts[i], 1, m + 4 * i);
                if (v.materialPowerLocation != -1) Calls::v1(v.program, v.materialPowerLocation, 1, m + 16);
                v.materialStamp = d->blockCStamp;
            }
            // This is skipped for programs that declare no lights, and their light stamp is left
            // unchanged.
            if (v.lightCount != 0 && d->lightStamp != v.lightStamp) {
                sendLights<Calls>(d, v);
                v.lightStamp = d->lightStamp;
            }
            if (rs[148] != p.textureFactorCache) {
                float c[4];
                colourOf(rs[148], c);
                if (p.textureFactorLocation != -1) Calls::v4(p.program, p.textureFactorLocation, 1, c);
                p.textureFactorCache = rs[148];
            }
        }
        // The device stamp is bumped before it is stored, so this entry counts as current until
        // the device stamp moves again.
        ++d->changeStamp;
        entry->lastUpload = d->changeStamp;
    }
    // This runs on every upload, outside the stamp check, and relies on the per-entry scale cache
    // to skip unchanged stages.
    if (entry->textureScaleData) sendTextureScale<Calls>(d, entry->textureScaleData);
}

} // namespace

// Each wrapper fixes the call set, the binding mode and the alpha-reference type; all four share
// one upload body.
void uploadLinkedFloat(ProgramEntry* e, const PixelShaderRecord* r, VertexStageShader* v,
                       PixelStageShader* p) {
    upload<LinkedCalls, false, false>(e, r, v, p);
}
void uploadLinkedInteger(ProgramEntry* e, const PixelShaderRecord* r, VertexStageShader* v,
                         PixelStageShader* p) {
    upload<LinkedCalls, false, true>(e, r, v, p);
}
void uploadPipelineFloat(ProgramEntry* e, const PixelShaderRecord* r, VertexStageShader* v,
                         PixelStageShader* p) {
    upload<PipelineCalls, true, false>(e, r, v, p);
}
void uploadPipelineInteger(ProgramEntry* e, const PixelShaderRecord* r, VertexStageShader* v,
                           PixelStageShader* p) {
    upload<PipelineCalls, true, true>(e, r, v, p);
}

// Turns a comparison into a reference and sign. Tracing ref 100: 0x201 gives (100, -1), 0x202
// gives (100, 0), 0x203 gives (101, -1), 0x204 gives (100, 1) and 0x206 gives (99, 1). 0x205 has
// its own pair only at ref 0 or 255.
void alphaRefSign(uint32_t function, uint32_t r, int32_t pair[2]) {
    const int32_t ref = int32_t(r);
    switch (function) {
    case 0x201: pair[0] = ref; pair[1] = -1; return;
    case 0x202: pair[0] = ref; pair[1] = 0; return;
    case 0x203: pair[0] = ref + 1; pair[1] = -1; return;
    case 0x204: pair[0] = ref; pair[1] = 1; return;
    case 0x205:
        if (ref == 0) { pair[0] = 0; pair[1] = 1; return; }
        if (ref == 255) { pair[0] = 255; pair[1] = -1; return; }
        break;
    case 0x206: pair[0] = ref - 1; pair[1] = 1; return;
    default: break;
    }
    // Not expressible as one comparison: a pair that lets every pixel pass.
    pair[0] = -1;
    pair[1] = 1;
}

void storePixelShaderConstants(GlDevice* device, uint32_t first, const float* values,
                               uint32_t count) {
    if (!values) return;
    // The test is written as count > registers - first so that first + count cannot wrap. With 32
    // registers, first 30 and count 5 is reported and trimmed to 2.
    if (first >= uint32_t(kPsConstantRegisters) || count > uint32_t(kPsConstantRegisters) - first) {
        reportCommandFault(device, kFaultPsConstants, "pixel constants inside the 32 registers");
        // A start past the end writes nothing; an overlong run is cut, not refused.
        if (first >= uint32_t(kPsConstantRegisters)) return;
        count = uint32_t(kPsConstantRegisters) - first;
    }
    std::memcpy(device->psConstants[first], values, sizeof(float) * 4 * count);
}

void handleSetPixelShaderConstants(GlDevice* device) {
    CommandRing& r = device->ring;
    // The command is read in this order: the first-register word, the data block, then the count
    // word after it.
    uint32_t first = takeWord(r);
    uint32_t words = 0;
    const uint32_t* block = takeBlock(device, &words);
    if (!block) return;
    // The count word must still lie inside the command; otherwise the whole command is abandoned
    // before any register is written.
    if (r.readCursor >= currentCommandEnd(device)) {
        abandonCommand(device, kFaultShortPayload, "command payload fits its layout");
        return;
    }
    // A stated count of 5 with a 10-word block stores 2 registers; the last 2 words are ignored.
    uint32_t count = takeWord(r);
    // The block holds what it holds, whatever the count says.
    count = std::min(count, words / 4);
    // A zero-word block passes null, which stores nothing.
    storePixelShaderConstants(device, first, words ? reinterpret_cast<const float*>(block) : nullptr,
                              count);
}

// The product is built in a temporary so out may alias a or b, as textureMatrix relies on.
void multiplyMatrix44(float* out, const float* a, const float* b) {
    float product[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            product[r * 4 + c] = a[r * 4] * b[c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c] +
                                 a[r * 4 + 3] * b[12 + c];
    std::memcpy(out, product, sizeof product);
}

bool usesTexelCoordinates(const DeviceTexture* texture) {
    // A null texture or header is not texel-addressed. The size-word flag in the resource word
    // decides first, then bits 8 to 15 of the format.
    const TextureHeader* h = texture ? texture->header : nullptr;
    if (!h) return false;
    if (resourceWord(&h->resource) & kHeaderSizedBySizeWord) return true;
    return isLinearFormat((h->format >> 8) & 0xFF);
}

void textureSizeOf(const GlDevice* device, const DeviceTexture* texture, float* width,
                   float* height) {
    // The texture and its header are dereferenced directly, so callers here test
    // usesTexelCoordinates first.
    const TextureHeader* h = texture->header;
    uint32_t w = 0, hh = 0;
    const uint32_t word = resourceWord(&h->resource);
    textureSizeOfWords(word, h->format, h->size, texture->surfaceProxy != 0, w, hh);
    // One of two device render-target scales may apply. The scaled size is truncated, so 333 wide
    // at scale 0.5 gives 166.
    const float* scale = (word & kHeaderScaleA)   ? device->targetScaleA
                         : (word & kHeaderScaleB) ? device->targetScaleB
                                                  : nullptr;
    *width = scale ? float(uint32_t(float(w) * scale[0])) : float(w);
    *height = scale ? float(uint32_t(float(hh) * scale[1])) : float(hh);
}
