// Stage objects: construction by the scans, and the compile slots.
#include "gfx/shader/stage_shader.h"

#include "gfx/gl_device.h"
#include "gfx/shader/shader_caps.h"
#include "gfx/shader/translate.h"
#include "gfx/shader/text_scan.h"
#include "port/mem/heap.h"

#include <cstdio>
#include <cstring>

namespace {

// The compiler gets the text without its terminating NUL.
ShaderSource compilable(const ShaderSource& source) {
    ShaderSource out = source;
    int32_t n = source.length < 0 ? -source.length : source.length;
    if (n > 0 && source.text && source.text[n - 1] == '\0') --n;
    out.length = -n;
    return out;
}

void storeText(ShaderSource& source, const char* text, int32_t length) {
    if (source.length > 0) memFree(const_cast<char*>(source.text));
    source.text = text;
    source.length = -(length < 0 ? -length : length);
}

// The text is the caller's or the ring's and goes away after the compile.
void forgetText(ShaderSource& source) {
    source.text = nullptr;
    source.length = 0;
}

// A shader object of `kind` compiled from the text, which the source holds for the compile only.
GLuint compileStageText(ShaderSource& source, const char* text, int32_t length, GLenum kind) {
    storeText(source, text, length);
    const GLuint name = compileShaderSource(compilable(source), kind);
    forgetText(source);
    return name;
}

// A separable program becomes the data's (checked as `what`), with the locations of the
// source's uniforms; the text is forgotten.
void adoptSeparableProgram(ShaderSource& source, ProgramDataCommon& data, GLuint program,
                           const char* what) {
    checkProgramLinked(program, what);
    forgetText(source);
    data.program = program;
    data.locations = fetchUniformLocations(source, program);
    data.locationCount = data.locations ? source.uniformCount : 0;
}

} // namespace

VertexStageShader::VertexStageShader(const char* text, const ShaderCaps& caps,
                                     ShaderTextReport* report) {
    VertexShaderInterface face;
    scanVertexShaderText(text, caps, face, report);
    firstConstant = face.firstConstant;
    source.uniformCount = face.uniformCount;
    source.uniformNames = face.uniformNames;
    source.attributeCount = face.attributeCount;
    source.attributeNames = face.attributeNames;
    varyingMask = face.varyingMask;
    attributeMask = face.attributeMask;
    macroAttributes = face.macroAttributes;
}

VertexStageShader::~VertexStageShader() {
    releaseShaderNames(source.uniformCount, source.uniformNames);
    releaseShaderNames(source.attributeCount, source.attributeNames);
}

void VertexStageShader::compile(const char* text, int32_t length) {
    glName = compileStageText(source, text, length, GL_VERTEX_SHADER);
}

PixelStageShader::PixelStageShader(const char* text, ShaderTextReport* report) {
    PixelShaderInterface face;
    scanPixelShaderText(text, face, report);
    firstConstant = face.firstConstant;
    source.uniformCount = face.uniformCount;
    source.uniformNames = face.uniformNames;
    samplerMask = face.samplerMask;
    samplerKinds = face.samplerKinds;
    alphaTestByExtension = face.alphaTestByExtension;
    alphaSourceStage = face.alphaSourceStage;
}

PixelStageShader::~PixelStageShader() { releaseShaderNames(source.uniformCount, source.uniformNames); }

void PixelStageShader::compile(const char* text, int32_t length) {
    glName = compileStageText(source, text, length, GL_FRAGMENT_SHADER);
}

// Desktop GLSL 1.20 cannot give an attribute a location in the text, so a separable vertex
// program is always linked from a shader object with the locations bound, also when its
// attributes come from macros.
template <>
void StageShaderProgram<VertexStageShader, VertexProgramData>::compile(const char* text,
                                                                        int32_t length) {
    storeText(source, text, length);
    GLuint shader = compileShaderSource(compilable(source), GL_VERTEX_SHADER);
    GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    for (int32_t i = 0; i < source.attributeCount; ++i) {
        int32_t location = attributeSlotOf(source.attributeNames[i]);
        if (location >= 0) glBindAttribLocation(program, GLuint(location), source.attributeNames[i]);
    }
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glLinkProgram(program);
    glDetachShader(program, shader);
    glDeleteShader(shader);
    glName = 0;
    adoptSeparableProgram(source, data, program, "separable vertex program link");
    discoverVertexUniforms(data, *this, 0);
}

template <>
void StageShaderProgram<PixelStageShader, PixelProgramData>::compile(const char* text,
                                                                      int32_t length) {
    storeText(source, text, length);
    ShaderSource plain = compilable(source);
    // Desktop GLSL needs the same rewrite as a compiled shader object.
    DesktopText desktop = rewriteForDesktop(plain.text, -plain.length);
    GLuint program = 0;
    if (desktop.text) {
        const char* texts[1] = {desktop.text};
        program = glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, texts);
        freeDesktopText(desktop);
    }
    adoptSeparableProgram(source, data, program, "separable fragment program link");
    discoverPixelUniforms(data, *this, 0);
}

VertexProgramData* stageProgramData(VertexStageShader* stage) {
    return stage && stage->separable ? &static_cast<VertexStageProgram*>(stage)->data : nullptr;
}

PixelProgramData* stageProgramData(PixelStageShader* stage) {
    return stage && stage->separable ? &static_cast<PixelStageProgram*>(stage)->data : nullptr;
}

int32_t attributeSlotOf(const char* name) {
    int64_t reg = -1;
    if (!name || !shadertext::readPrefixedInt(name, 0, 'v', &reg)) return -1;
    if (!gDevice || reg < 0 || reg >= kAttributeRegisterCount) return -1;
    return shaderCapsOf(gDevice).attributeLocations.get(int(reg));
}
