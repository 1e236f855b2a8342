// A created device's off-screen targets and the present blit that shows them in the window,
// with the render thread running on the shared test window.
#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/immediate_mode.h"
#include "gfx/render_states.h"
#include "gfx/render_target.h"
#include "gfx/render_thread.h"
#include "gfx/vertex_shader_record.h"
#include "tests/gfx/data_install.h"
#include "tests/gfx/device_fixture.h"
#include "port/window/platform_window.h"

#include <gtest/gtest.h>

#include <array>

using namespace testsupport;

namespace {

struct WindowView {
    GLint framebuffer = -1;
    std::array<uint8_t, 4> top{}, bottom{};
    int width = 0, height = 0;
};
WindowView g_window;

void lookAtBoundFramebuffer(void*) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &g_window.framebuffer);
    glReadPixels(g_window.width / 2, g_window.height * 3 / 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 g_window.top.data());
    glReadPixels(g_window.width / 2, g_window.height / 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 g_window.bottom.data());
}

TEST(OffscreenTargets, CreationMakesThemCurrentBesideTheWindowsFramebuffer) {
    DataInstall install;
    CreatedDevice device;
    GlDevice* d = device.get();
    device.finish(); // the first hand-off has run
    ASSERT_NE(d->offscreenColour, nullptr);
    ASSERT_NE(d->offscreenDepth, nullptr); // the renderer asks for automatic depth
    EXPECT_EQ(d->drawColour, d->offscreenColour);
    EXPECT_EQ(d->drawDepth, d->offscreenDepth);
    EXPECT_EQ(d->currentColour, d->offscreenColour);
    EXPECT_EQ(d->currentDepth, d->offscreenDepth);
    EXPECT_NE(d->quadIndexBuffer.glName, 0u);
    EXPECT_EQ(d->quadIndexCount, 4098u);
    const FramebufferEntry* window =
        d->framebufferCache.find(framebufferPairKey(&d->windowColourSurface, &d->windowDepthSurface));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->framebuffer, d->windowFramebuffer);

    // A clear lands in the off-screen framebuffer, not the window's.
    g_window = WindowView{};
    g_window.width = device.window().renderWidth;
    g_window.height = device.window().renderHeight;
    clearTarget(0, nullptr, 0xF0, 0xFF3366CCu, 1.0f);
    runOnRenderThread(0, lookAtBoundFramebuffer, nullptr);
    device.finish();
    EXPECT_NE(g_window.framebuffer, GLint(d->windowFramebuffer));
    EXPECT_EQ(g_window.top, (std::array<uint8_t, 4>{0x33, 0x66, 0xCC, 0xFF}));
}

// The frame drawn off screen (blue, green over its upper half) shows in the window the same
// way up after the blit; the blit's state changes are undone, and after a real present the
// off-screen targets are current again.
TEST(PresentBlit, TheOffscreenFrameShowsInTheWindowTheSameWayUp) {
    DataInstall install;
    CreatedDevice device;
    GlDevice* d = device.get();
    g_window = WindowView{};
    g_window.width = device.window().renderWidth;
    g_window.height = device.window().renderHeight;

    clearTarget(0, nullptr, 0xF0, 0xFF0000FFu, 1.0f);
    setVertexShader(4 | 0x40); // transformed positions with a diffuse colour
    setTextureStageState(0, 14, 0); // stage 0 shows the diffuse colour
    setTextureStageState(0, 18, 0);
    beginPrimitive(8);
    setVertexData4f(3, 0, 1, 0, 1);
    const float corners[4][2] = {{-1, 0}, {1, 0}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) setVertexData4f(-1, c[0], c[1], 0, 1);
    endPrimitive();
    uint32_t* blit = reserveCommand(d, CmdBlit, 1); // the blit without a swap
    putWord(d->ring, 0);
    commitCommand(d, blit);
    runOnRenderThread(0, lookAtBoundFramebuffer, nullptr);
    device.finish();

    EXPECT_EQ(g_window.framebuffer, GLint(d->windowFramebuffer));
    EXPECT_EQ(d->reportedFaults, 0u);
    EXPECT_EQ(g_window.top, (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(g_window.bottom, (std::array<uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(d->currentColour, &d->windowColourSurface);
    EXPECT_EQ(d->restorePending, 1);
    EXPECT_EQ(d->restoreColour, d->offscreenColour);
    // What the blit changed is back.
    EXPECT_EQ(d->renderStateShadow[kRsDepthTest], 1u);
    EXPECT_EQ(d->renderStateShadow[kRsDepthWrite], 1u);
    EXPECT_EQ(d->renderStateShadow[kRsCullMode], 0u);
    EXPECT_EQ(d->currentPixelShader, nullptr);
    EXPECT_EQ(d->currentVertexShader, getFormatRecord(d, 4 | 0x40));
    EXPECT_EQ(d->stages[0].texture, nullptr);
    EXPECT_EQ(d->stages[0].states[14], 0u);

    // A present blits, swaps and binds the frame's targets again.
    presentFrame(0x10);
    device.finish();
    EXPECT_EQ(d->restorePending, 0);
    EXPECT_EQ(d->currentColour, d->offscreenColour);
    EXPECT_EQ(d->currentDepth, d->offscreenDepth);
}

} // namespace
