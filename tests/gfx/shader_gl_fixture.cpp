/*
 * Shader tests run here against a real OpenGL context. SetUp writes the data include files into a
 * temporary installation, creates a test device with OpenGL and prepares its shader state.
 * TearDown undoes this in reverse: shader state first, then the stage objects and blobs the test
 * made, then the device and the installation. vertex and pixel compile a text, check the blob size
 * and record everything they unpack so TearDown frees it. The free functions clear a 64 by 64
 * target, draw one quad through the v0 attribute slot, read the centre pixel, and read or set
 * uniforms directly on a program.
 */
#include "tests/gfx/shader_gl_fixture.h"

#include "gfx/state_cache.h"

#include <cstring>

void ShaderGl::SetUp() {
    install_ = std::make_unique<testsupport::TempInstall>();
    for (auto& [path, text] : testsupport::dataIncludeFiles()) install_->writeInstallText(path, text);
    device_ = std::make_unique<testsupport::TestDevice>(true);
    setupShaderState(device_->get());
}

void ShaderGl::TearDown() {
    // Shader state is released while the device still exists. Only after that are the stage
    // objects deleted and the blobs released, before the device is reset.
    releaseShaderState(device_->get());
    for (Shader* s : stages_) delete s;
    for (ShaderBlob* b : blobs_) releaseShaderBlob(b);
    stages_.clear();
    blobs_.clear();
    device_.reset();
    install_.reset();
}

VertexStageShader* ShaderGl::vertex(const std::string& text) {
    ShaderBlob* blob = nullptr;
    EXPECT_EQ(createShaderFromText(text.c_str(), 0, &blob), 0);
    // A vertex blob holds only the pointer to its stage object. memcpy copies it out without
    // relying on the blob data being aligned for a pointer.
    EXPECT_EQ(blob->size, 8u);
    VertexStageShader* stage = nullptr;
    std::memcpy(&stage, blob->data, sizeof stage);
    blobs_.push_back(blob);
    stages_.push_back(stage);
    return stage;
}

PixelShaderRecord* ShaderGl::pixel(const std::string& text) {
    ShaderBlob* blob = nullptr;
    EXPECT_EQ(createShaderFromText(text.c_str(), 0, &blob), 0);
    EXPECT_EQ(blob->size, sizeof(PixelShaderRecord));
    // A pixel blob holds the record in place. Its main stage, and its alpha variant when there is
    // one, are both queued for deletion in TearDown.
    auto* record = static_cast<PixelShaderRecord*>(blob->data);
    blobs_.push_back(blob);
    stages_.push_back(record->mainStage);
    if (record->alphaVariant) stages_.push_back(record->alphaVariant);
    return record;
}

std::array<uint8_t, 4> ShaderGl::drawQuad() { return drawCentreQuad(d()->cache); }

void clearQuadTarget(GlStateCache& cache) {
    bindArrayBufferCached(cache, 0);
    clearCap(cache, GL_DEPTH_TEST);
    clearCap(cache, GL_BLEND);
    clearCap(cache, GL_CULL_FACE);
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::array<uint8_t, 4> drawCentreQuad(GlStateCache& cache) {
    // Each vertex is x, y, u, v. The corners run from (-1,-1) to (1,1), covering the whole
    // viewport, with u and v going from 0 to 1. (32,32) is the centre of the 64 by 64 target.
    static const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
    const GLuint location = GLuint(attributeSlotOf("v0"));
    // The array buffer must be unbound here. With one bound, GL would read the attribute pointer
    // as an offset into that buffer instead of the client array.
    clearQuadTarget(cache);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableVertexAttribArray(location);
    std::array<uint8_t, 4> p{};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

std::array<float, 4> uniform4(GLuint program, GLint location) {
    std::array<float, 4> v{};
    glGetUniformfv(program, location, v.data());
    return v;
}

std::array<GLint, 2> uniform2i(GLuint program, GLint location) {
    std::array<GLint, 2> v{};
    glGetUniformiv(program, location, v.data());
    return v;
}

// All four components are set directly on the program, bypassing the state cache, so the cache
// does not know about the planted value.
void plant4(GLuint program, GLint location, float value) {
    glProgramUniform4f(program, location, value, value, value, value);
}
