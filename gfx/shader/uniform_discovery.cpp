// Discovery: which uniform name of a stage is which device uniform, with array sizes and the
// type of the alpha reference, and the texture units of the samplers.
#include "gfx/gl.h"
#include "gfx/shader/program_data.h"
#include "gfx/shader/stage_shader.h"
#include "gfx/shader/text_scan.h"
#include "port/mem/heap.h"

#include <cstdio>
#include <cstring>

namespace {

// The array size and type of the active uniform at location L of a program.
bool activeUniformAt(GLuint program, GLint location, GLint* size, GLenum* type) {
    // A zero program or a location of -1 (a uniform the compiler dropped) finds nothing, so
    // callers fall back to size 0.
    if (!program || location < 0) return false;
    GLint active = 0;
    // GL has no lookup from location to index, so every active uniform is listed and its name is
    // resolved back to a location until one matches. Each lookup costs two GL calls per active
    // uniform.
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    for (GLint i = 0; i < active; ++i) {
        // Names longer than 127 characters come back cut, so their location lookup cannot match.
        char name[128];
        GLsizei length = 0;
        GLint s = 0;
        GLenum t = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, &length, &s, &t, name);
        if (glGetUniformLocation(program, name) == location) {
            *size = s;
            *type = t;
            return true;
        }
    }
    return false;
}

int32_t sizeAt(GLuint program, GLint location) {
    GLint size = 0;
    GLenum type = 0;
    return activeUniformAt(program, location, &size, &type) ? size : 0;
}

// The first slot still free whose name matches takes the location.
bool take(const char* name, const char* wanted, int32_t& slot, int32_t location) {
    if (slot != -1 || std::strcmp(name, wanted) != 0) return false;
    slot = location;
    return true;
}

// Tries the indexes 0..count-1 in order; for example, "D3DLIGHT_POS_2" fills slot 2.
bool takeIndexed(const char* name, const char* format, int32_t* slots, int count,
                 int32_t location) {
    for (int i = 0; i < count; ++i) {
        char wanted[48];
        std::snprintf(wanted, sizeof wanted, format, i);
        if (take(name, wanted, slots[i], location)) return true;
    }
    return false;
}

// Gives -1 when there is no location array or i is beyond its magnitude. The sign of locationCount
// only marks ownership.
int32_t locationOf(const ProgramDataCommon& data, int32_t i) {
    return data.locations && i < (data.locationCount < 0 ? -data.locationCount : data.locationCount)
               ? data.locations[i]
               : -1;
}

// A negative count marks name lists that the source does not own; the magnitude is still the
// number of names.
int32_t nameCount(const ShaderSource& source) {
    return source.uniformCount < 0 ? -source.uniformCount : source.uniformCount;
}

} // namespace

// The indexed slots start at -1 so that take treats them as free.
VertexProgramData::VertexProgramData() {
    for (int i = 0; i < kShaderLights; ++i)
        lightDirectionLocations[i] = lightPositionLocations[i] = lightAttenuationLocations[i] =
            lightSpotLocations[i] = -1;
    for (int32_t& l : textureMatrixLocations) l = -1;
}

PixelProgramData::PixelProgramData() {
    for (int32_t& l : bumpLocations) l = -1;
}

void discoverVertexUniforms(VertexProgramData& d, const VertexStageShader& stage, uint32_t program) {
    // A nonzero program argument is queried instead of the data's own program.
    const GLuint query = program ? program : d.program;
    for (int32_t i = 0; i < nameCount(stage.source); ++i) {
        const char* name = stage.source.uniformNames[i];
        const int32_t L = locationOf(d, i);
        if (!name) continue;
        // The size of "c" is counted in vec4s, so the copy holds 4 floats per element; for
        // example, c[96] gives 384 floats. With size 0, the earlier copy is kept.
        if (take(name, "c", d.constantsLocation, L)) {
            d.count = sizeAt(query, L);
            if (d.count > 0) {
                memFree(d.constantCopy);
                d.constantCopy = static_cast<float*>(
                    memAlloc(sizeof(float) * 4 * size_t(d.count), "vertex constant copy"));
            }
        } else if (take(name, "D3D_SCR_CST", d.screenConstantLocation, L) ||
                   take(name, "D3D_RENDERTARGET_SCALE", d.renderTargetScaleLocation, L) ||
                   take(name, "D3DRS_FOGPARAMS", d.fogParamsLocation, L)) {
        } else if (take(name, "D3D_PVRTC_UVSCALE", d.textureScaleLocation, L)) {
            // No -1 guard is needed here, because sizeAt answers 0 for a missing uniform.
            d.textureScaleCount = sizeAt(query, L);
        } else if (take(name, "D3D_MODEL_VIEW_PROJECTION", d.modelViewProjectionLocation, L) ||
                   take(name, "D3D_PROJECTION", d.projectionLocation, L)) {
        } else if (take(name, "D3D_MODEL_VIEW", d.modelViewLocation, L)) {
            if (L != -1) d.modelViewCount = sizeAt(query, L);
        } else if (take(name, "D3D_MODEL_VIEW_INV", d.modelViewInverseLocation, L)) {
            if (L != -1) d.modelViewInverseCount = sizeAt(query, L);
        } else if (take(name, "D3DGLOB_AMBIENT", d.globalAmbientLocation, L) ||
                   take(name, "D3DMAT_AMBIENT", d.materialAmbientLocation, L) ||
                   take(name, "D3DMAT_DIFFUSE", d.materialDiffuseLocation, L) ||
                   take(name, "D3DMAT_SPECULAR", d.materialSpecularLocation, L) ||
                   take(name, "D3DMAT_EMISSIVE", d.materialEmissiveLocation, L) ||
                   take(name, "D3DMAT_POWER", d.materialPowerLocation, L)) {
        } else if (take(name, "D3DLIGHT_AMBCOL", d.lightAmbientLocation, L) ||
                   take(name, "D3DLIGHT_DIFFCOL", d.lightDiffuseLocation, L)) {
            // Both light colour arrays set lightCount, so the one that comes later in name order
            // wins.
            if (L != -1) d.lightCount = sizeAt(query, L);
        } else if (takeIndexed(name, "D3DLIGHT_POS_%d", d.lightPositionLocations, kShaderLights, L) ||
                   takeIndexed(name, "D3DLIGHT_DIR_%d", d.lightDirectionLocations, kShaderLights, L) ||
                   takeIndexed(name, "D3DLIGHT_ATTEN_RANGE_%d", d.lightAttenuationLocations,
                               kShaderLights, L) ||
                   takeIndexed(name, "D3DLIGHT_SPOT_%d", d.lightSpotLocations, kShaderLights, L)) {
        } else {
            // This is the last fallback; names that match nothing are ignored.
            takeIndexed(name, "D3D_TEXTURE_XFORM%d", d.textureMatrixLocations, kShaderTextureStages, L);
        }
    }
}

void discoverPixelUniforms(PixelProgramData& d, const PixelStageShader& stage, uint32_t program) {
    const GLuint query = program ? program : d.program;
    for (int32_t i = 0; i < nameCount(stage.source); ++i) {
        const char* name = stage.source.uniformNames[i];
        const int32_t L = locationOf(d, i);
        if (!name) continue;
        // Only the first 32 names can be samplers, because samplerMask has 32 bits. A sampler
        // named "u3" is bound to texture unit 3.
        if (i < 32 && (stage.samplerMask >> i) & 1) {
            int64_t unit = 0;
            if (L >= 0 && shadertext::readPrefixedInt(name, 0, 'u', &unit)) {
                // glUniform1i writes to the program currently in use, so a caller passing a
                // program must have it bound. A separable stage writes its own program directly.
                if (program) glUniform1i(L, GLint(unit));
                else glProgramUniform1i(d.program, L, GLint(unit));
            }
            // Samplers never reach the name chain below.
            continue;
        }
        if (take(name, "psc", d.constantsLocation, L)) {
            d.constantElements = sizeAt(query, L);
            // The count spans the constants before the array as well; for example, a firstConstant
            // of 2 with psc[6] gives 8, and a missing psc gives 0.
            d.count = d.constantElements > 0 ? int32_t(stage.firstConstant) + d.constantElements : 0;
        } else if (take(name, "D3D_ALPHA_REF_SIGN", d.alphaRefSignLocation, L)) {
            GLint size = 0;
            GLenum type = 0;
            // An ivec2 alpha reference selects integer uploads; any other found type selects
            // float. The flag is left as it was when the uniform is not found.
            if (activeUniformAt(query, L, &size, &type)) d.integerAlphaRef = type == GL_INT_VEC2;
        } else if (take(name, "D3D_LIN_DEPTH", d.linearDepthLocation, L) ||
                   take(name, "D3D_LOD_BIAS", d.lodBiasLocation, L)) {
        } else if (take(name, "D3D_PVRTC_UVSCALE", d.textureScaleLocation, L)) {
            d.textureScaleCount = sizeAt(query, L);
        } else if (take(name, "D3D_SHADOW_EMU_PARAMS", d.shadowParamsLocation, L)) {
        } else if (take(name, "D3D_GAMMA_FACTORS", d.gammaFactorsLocation, L)) {
            d.gammaCount = sizeAt(query, L);
        } else if (take(name, "D3D_YUV_FACTORS", d.yuvFactorsLocation, L) ||
                   take(name, "D3D_TFACTOR", d.textureFactorLocation, L)) {
        } else {
            takeIndexed(name, "D3D_BUMPENVMAT%d", d.bumpLocations, kShaderTextureStages, L);
        }
    }
}

void releaseProgramData(VertexProgramData& data) {
    // Locations are freed only when the count is positive, meaning the data owns them. The fields
    // are then reset so the data reads as empty.
    if (data.locationCount > 0) memFree(data.locations);
    data.locations = nullptr;
    data.locationCount = 0;
    memFree(data.constantCopy);
    data.constantCopy = nullptr;
}

// Pixel data has no constant copy, so only its locations are released.
void releaseProgramData(PixelProgramData& data) {
    if (data.locationCount > 0) memFree(data.locations);
    data.locations = nullptr;
    data.locationCount = 0;
}
