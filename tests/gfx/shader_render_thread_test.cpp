// Shaders made on the drawing thread while the render thread runs: compiled through opcode
// 8, linked and drawn on the render thread.
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/render_states.h"
#include "gfx/render_thread.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/program_cache.h"
#include "gfx/shader/stage_shader.h"
#include "tests/gfx/device_fixture.h"
#include "tests/gfx/shader_gl_fixture.h"
#include "tests/support/command_stream.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Carries the stage pointers to the render-thread callback, and brings back the two compile
// statuses, the link status and the centre pixel. Each status starts at GL_FALSE, so one that was
// never queried fails its check.
struct DrawJob {
    VertexStageShader* vertex = nullptr;
    PixelShaderRecord* record = nullptr;
    GLint vertexCompiled = GL_FALSE;
    GLint pixelCompiled = GL_FALSE;
    GLint linked = GL_FALSE;
    std::array<uint8_t, 4> pixel{};
};

// Render thread: link, upload and draw a quad with raw OpenGL, then read the centre.
void drawOnRenderThread(void* data) {
    // Runs on the render thread, which holds the context, so status queries, linking and upload
    // happen where the compile commands ran.
    auto* job = static_cast<DrawJob*>(data);
    GlDevice* d = gDevice;
    glGetShaderiv(job->vertex->glName, GL_COMPILE_STATUS, &job->vertexCompiled);
    glGetShaderiv(job->record->mainStage->glName, GL_COMPILE_STATUS, &job->pixelCompiled);
    PixelStageShader* pixel = pixelStageForDraw(d, job->record);
    ProgramEntry* entry = findOrLinkProgram(d, job->vertex, pixel);
    glGetProgramiv(entry->glName, GL_LINK_STATUS, &job->linked);
    entry->upload(entry, job->record, job->vertex, pixel);

    // Draws to the default framebuffer with scissoring off, so the quad reaches the centre pixel
    // that is read back.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    clearCap(d->cache, GL_SCISSOR_TEST);
    job->pixel = drawCentreQuad(d->cache);
}

TEST(ShaderRenderThread, DrawingThreadShadersCompileThroughTheRingAndDraw) {
    testsupport::TempInstall install;
    // Writes each data include file into the temporary install before the device starts.
    for (auto& [path, text] : testsupport::dataIncludeFiles()) install.writeInstallText(path, text);
    testsupport::RunningDevice device;
    GlDevice* d = device.get();
    setupShaderState(d);

    uint32_t* before = d->ring.writePos.load();
    ShaderBlob* vertexBlob = nullptr;
    ShaderBlob* pixelBlob = nullptr;
    // Made on the drawing thread, so each creation queues a CmdCompileShader command instead of
    // compiling at once.
    createShaderFromText(testsupport::dialectShader("macro_vs").c_str(), 0, &vertexBlob);
    createShaderFromText(testsupport::dialectShader("combiner_ps").c_str(), 0, &pixelBlob);
    DrawJob job;
    // The vertex blob's data starts with the stage pointer, which is copied out. The pixel record
    // is copied whole before both blobs are released.
    std::memcpy(&job.vertex, vertexBlob->data, sizeof job.vertex);
    // The game's own copy of the record is what travels in opcode 27.
    PixelShaderRecord copy;
    std::memcpy(&copy, pixelBlob->data, sizeof copy);
    job.record = &copy;
    releaseShaderBlob(vertexBlob);
    releaseShaderBlob(pixelBlob);

    auto queued = testsupport::decodeCommands(d->ring, before, d->ring.writePos.load());
    ASSERT_EQ(queued.size(), 2u);
    for (auto& command : queued) EXPECT_EQ(command.opcode, uint32_t(CmdCompileShader));
    EXPECT_EQ(queued[0].payload().ptr<Shader>(), job.vertex);
    EXPECT_EQ(job.vertex->glName, 0u); // not compiled until the render thread gets there

    // Register 7 gets (0.75, 0.25, 0.5). Times 255 that is 191.25, 63.75 and 127.5, read back as
    // 191, 64 and 128 within 1.
    const float constants[4][4] = {{1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.75f, 0.25f, 0.5f, 1}};
    setVertexShaderConstants(4, constants, 4);
    // The program command and the draw callback are queued in that order, behind the compile and
    // constant commands.
    setPixelShaderProgram(&copy);
    runOnRenderThread(0, drawOnRenderThread, &job);
    device.finish();

    EXPECT_EQ(job.vertexCompiled, GL_TRUE);
    EXPECT_EQ(job.pixelCompiled, GL_TRUE);
    EXPECT_EQ(job.linked, GL_TRUE);
    // The device's current record is the local copy, the one sent with the program command.
    EXPECT_EQ(d->currentPixelShader, &copy);
    EXPECT_NEAR(job.pixel[0], 191, 1);
    EXPECT_NEAR(job.pixel[1], 64, 1);
    EXPECT_NEAR(job.pixel[2], 128, 1);

    releaseShaderState(d);
    // The stage objects outlive the released blobs and are deleted by the test.
    delete job.vertex;
    delete copy.mainStage;
}

} // namespace
