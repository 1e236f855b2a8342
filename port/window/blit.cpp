// The window's textured-quad program: shows the splash and, later, the finished frame.
#include "port/mem/heap.h"
#include "port/window/platform_window.h"

#include <cstring>

namespace {

// The vertex stage passes the position through unchanged and hands the texture coordinate on to
// the fragment stage.
const char kBlitVertex[] =
    "attribute mediump vec4 position;attribute mediump vec2 texUV;varying mediump vec2 "
    "texCoord;void main(){\tgl_Position = position;\ttexCoord = texUV;}";
const char kBlitFragment[] =
    "uniform lowp sampler2D sampler;varying mediump vec2 texCoord;void main(){\tgl_FragColor "
    "= texture2D(sampler, texCoord);}";

// Six vertices in client memory: position as four signed bytes, texture coordinate as two
// signed shorts. The image's first row is drawn at the top.
struct QuadVertex {
    int8_t position[4];
    int16_t uv[2];
};
static_assert(sizeof(QuadVertex) == 8);
// Two triangles share the corners (-1,-1) and (1,1) and together cover clip space from -1 to 1 on
// both axes.
const QuadVertex kQuad[6] = {
    {{-1, -1, 0, 1}, {0, 1}}, {{-1, 1, 0, 1}, {0, 0}}, {{1, 1, 0, 1}, {1, 0}},
    {{-1, -1, 0, 1}, {0, 1}}, {{1, 1, 0, 1}, {1, 0}},  {{1, -1, 0, 1}, {1, 1}},
};

const char* kSamplerName[1] = {"sampler"};

} // namespace

void buildBlitProgram(GlProgramRecord& record) {
    ShaderSource fragment;
    fragment.text = kBlitFragment;
    fragment.length = -int32_t(sizeof kBlitFragment - 1); // borrowed
    ShaderSource vertex;
    vertex.text = kBlitVertex;
    vertex.length = -int32_t(sizeof kBlitVertex - 1);
    GLuint fs = compileShaderSource(fragment, GL_FRAGMENT_SHADER);
    GLuint vs = compileShaderSource(vertex, GL_VERTEX_SHADER);

    record.program = glCreateProgram();
    glAttachShader(record.program, fs);
    glAttachShader(record.program, vs);
    // Binding before linking fixes position at attribute 0 and texUV at 1, which blitQuad's two
    // glVertexAttribPointer calls rely on.
    glBindAttribLocation(record.program, 0, "position");
    glBindAttribLocation(record.program, 1, "texUV");
    glLinkProgram(record.program);
    checkProgramLinked(record.program, "blit program link");
    record.attributeCount = 2;

    ShaderSource names;
    names.uniformCount = -1;
    names.uniformNames = kSamplerName;
    // Frees any locations left from an earlier build before the record takes new ones.
    memFree(record.uniformLocations);
    record.uniformLocations = fetchUniformLocations(names, record.program);
    // Without a locations array the record reports zero uniforms, and the sampler is not set
    // below.
    record.uniformCount = record.uniformLocations ? 1 : 0;

    resetCurrentProgramRecord();
    useProgramRecord(&record);
    if (record.uniformLocations) glUniform1i(record.uniformLocations[0], 0);
    // The linked program keeps working after its shaders are detached and deleted.
    glDetachShader(record.program, fs);
    glDetachShader(record.program, vs);
    glDeleteShader(fs);
    glDeleteShader(vs);
}

void blitQuad(int32_t x, int32_t y, int32_t width, int32_t height, GlProgramRecord* program) {
    useProgramRecord(program);
    glViewport(x, y, width, height);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_BLEND);
    // A null program enables no attribute arrays. Otherwise arrays 0 to attributeCount - 1 are
    // enabled and then disabled again after the draw.
    int32_t attributes = program ? program->attributeCount : 0;
    for (int32_t i = 0; i < attributes; ++i) glEnableVertexAttribArray(GLuint(i));
    // Both pointers start in kQuad[0] with an 8-byte stride, so each vertex reads its position and
    // texture coordinate from the same element. The bytes and shorts are not normalised, so they
    // reach the shader as whole-number floats.
    glVertexAttribPointer(0, 4, GL_BYTE, GL_FALSE, sizeof(QuadVertex), kQuad[0].position);
    glVertexAttribPointer(1, 2, GL_SHORT, GL_FALSE, sizeof(QuadVertex), kQuad[0].uv);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    for (int32_t i = 0; i < attributes; ++i) glDisableVertexAttribArray(GLuint(i));
}
