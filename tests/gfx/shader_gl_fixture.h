#pragma once
// A device with OpenGL on the test thread (the executor runs there, as the render thread
// would), the shader commands registered, and our include files in a temporary installation.
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/program_cache.h"
#include "gfx/shader/stage_shader.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

class ShaderGl : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The stage objects of a text, kept for the test and freed after it.
    VertexStageShader* vertex(const std::string& text);
    PixelShaderRecord* pixel(const std::string& text);

    GlDevice* d() const { return device_->get(); }
    int run() { return device_->run(); }

    // Draws a full-target quad (v0 = x, y, u, v) with whatever program or pipeline is bound
    // and returns the pixel at the centre.
    std::array<uint8_t, 4> drawQuad();

    std::unique_ptr<testsupport::TempInstall> install_;
    std::unique_ptr<testsupport::TestDevice> device_;
    std::vector<ShaderBlob*> blobs_;
    std::vector<Shader*> stages_;
};

// The 64 x 64 target cleared to transparent black, no array buffer bound, and depth test,
// blending and culling off (through the cache).
void clearQuadTarget(GlStateCache& cache);
// A full-target quad (v0 = x, y, u, v) drawn on the cleared target with whatever program or
// pipeline is bound; the pixel at the centre.
std::array<uint8_t, 4> drawCentreQuad(GlStateCache& cache);

// Uniform read-back.
std::array<float, 4> uniform4(GLuint program, GLint location);
std::array<GLint, 2> uniform2i(GLuint program, GLint location);
void plant4(GLuint program, GLint location, float value); // through the program, not the cache
