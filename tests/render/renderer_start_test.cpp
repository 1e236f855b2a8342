// Renderer start-up on the test window with the game's shader texts in a temporary
// installation: the device, the fourteen shader loads, the first states and ramp, and the
// refusals of missing and oversized texts.
#include "engine/block_heap.h"
#include "engine/engine_hooks.h"
#include "engine/font/text_hooks.h"
#include "gfx/builtin_shaders.h"
#include "gfx/command_opcode.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/stage_shader.h"
#include "gfx/device_core.h"
#include "port/window/platform_window.h"
#include "render/camera.h"
#include "render/draw2d.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/command_stream.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/gl_test_context.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

PixelShaderSlot* const kSlots[] = {&worldPixelShader,   &normalPixelShader,   &pointPixelShader,
                                   &reflectPixelShader, &refworldPixelShader, &notexturePixelShader};

class RendererStart : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::TempInstall>();
        for (auto& [path, text] : testsupport::dataIncludeFiles()) install->writeInstallText(path, text);
        for (auto& [path, text] : testsupport::dataShaderFiles()) install->writeInstallText(path, text);
        for (auto& [name, text] : testsupport::gameShaderFiles()) install->writeInstallText(name, text);
        testsupport::ensureMainThreadRecord();
        testsupport::GlTestContext& ctx = testsupport::acquireGlTestContext();
        window = new PlatformWindow();
        window->window = ctx.window;
        window->context = ctx.context;
        window->renderWidth = window->windowWidth = ctx.width;
        window->renderHeight = window->windowHeight = ctx.height;
        window->windowLock.enter();
        previousWindow = PlatformWindow::s_pInstance;
        PlatformWindow::s_pInstance = window;
        savedHeap = blockHeap;
    }
    void TearDown() override {
        shutDownRenderer();
        window->windowLock.leave();
        PlatformWindow::s_pInstance = previousWindow;
        delete window;
        blockHeap = savedHeap;
        install.reset();
    }
    void removeText(const char* name) { std::filesystem::remove(install->install() / name); }

    std::unique_ptr<testsupport::TempInstall> install;
    PlatformWindow* window = nullptr;
    PlatformWindow* previousWindow = nullptr;
    BlockHeap savedHeap{};
};

TEST_F(RendererStart, MakesTheDeviceTheShadersAndTheFirstStates) {
    ASSERT_TRUE(initRenderer());
    GlDevice* d = gDevice;
    ASSERT_NE(d, nullptr);
    void* const shaders[] = {skinShader,   haloShader,   flatShader,        worldShader,
                             shadowShader, normalShader, normalFloatShader, particleShader};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(shaders[i], nullptr) << i;
        EXPECT_EQ(vertexShaderIndex[i], i);
    }
    // One text, two declarations: two records.
    EXPECT_NE(normalShader, normalFloatShader);
    for (PixelShaderSlot* slot : kSlots)
        EXPECT_NE(reinterpret_cast<PixelShaderRecord*>(slot->record)->mainStage, nullptr);
    const std::pair<int, int> states[] = {{147, 0}, {102, 0}, {105, 1}, {92, 0}, {119, 1},
                                          {60, 1},  {58, 0x204}, {61, 1}};
    for (auto [state, value] : states) EXPECT_EQ(renderStateShadow[state], value) << state;
    EXPECT_EQ(constantLoadBase, -96);
    EXPECT_EQ(engineHooks.fixUpTexture, &fixUpTexture);
    EXPECT_NE(blockHeap.first, nullptr);

    // The start-up's own commands: the screen constant, the ramp (entry 128 = 112), a clear
    // and a present, in that order.
    // Hand frames over until the render thread has run everything.
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
    const auto log = testsupport::decodeCommands(d->ring, d->ring.ringStart, d->ring.writePos.load());
    int rampAt = -1, clearAt = -1, presentAt = -1;
    bool screenConstant = false;
    for (size_t i = 0; i < log.size(); ++i) {
        const auto& c = log[i];
        if (c.opcode == CmdSetGammaRamp) {
            auto p = c.payload();
            EXPECT_EQ(p.word(), 0u);
            const std::vector<uint8_t> ramp = p.block();
            ASSERT_EQ(ramp.size(), 768u);
            EXPECT_EQ(ramp[128], 112);
            EXPECT_EQ(ramp[512 + 255], 255);
            rampAt = int(i);
        } else if (c.opcode == CmdClear && rampAt >= 0) {
            clearAt = int(i);
        } else if (c.opcode == CmdPresent && clearAt >= 0 && presentAt < 0) {
            presentAt = int(i);
        } else if (c.opcode == CmdSetVertexShaderConstants) {
            auto p = c.payload();
            if (p.word() == 0) {
                const std::vector<uint8_t> v = p.block();
                float x = 0;
                if (v.size() >= 4) std::memcpy(&x, v.data(), 4);
                screenConstant = x == float(virtualScreenWidth() / 2);
            }
        }
    }
    EXPECT_TRUE(screenConstant);
    EXPECT_GE(rampAt, 0);
    EXPECT_GT(clearAt, rampAt);
    EXPECT_GT(presentAt, clearAt);
}

TEST_F(RendererStart, AMissingTextStopsStartUpNamingIt) {
    removeText("flat.xvu");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(initRenderer());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("d:\\flat.xvu"), std::string::npos) << err;
}

TEST_F(RendererStart, VertexTextsMustLeaveRoomForTheTerminator) {
    ASSERT_TRUE(initRenderer());
    int32_t counter = 8;
    const uint32_t tokens[] = {0x20000000u, 0x40350000u, 0xFFFFFFFFu};
    const std::string body = "// " + std::string(kVertexShaderTextBytes, 'x');
    struct Case {
        int32_t bytes;
        bool accepted;
    } cases[] = {{kVertexShaderTextBytes - 1, true}, {kVertexShaderTextBytes, false}};
    for (const Case& c : cases) {
        install->writeInstallText("long.xvu", body.substr(0, size_t(c.bytes)));
        void* shader = nullptr;
        int32_t index = -1;
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadVertexShaderFile(tokens, "d:\\long.xvu", &shader, &index, &counter), c.accepted)
            << c.bytes;
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.accepted) {
            EXPECT_NE(err.find("d:\\long.xvu"), std::string::npos) << err;
        }
        EXPECT_EQ(index, c.accepted ? 8 : -1);
    }
    EXPECT_EQ(counter, 9);
}

// Points of the virtual screen read back from the frame's target on the render thread
// (before any present blits it away). The virtual screen (width x 480) is centred on the
// window and scaled to the target's viewport.
struct FramePixels {
    int32_t width = 0;
    int32_t points[3][2] = {};
    uint8_t rgba[3][4] = {};
};
void readFramePixels(void* data) {
    auto* f = static_cast<FramePixels*>(data);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 3; ++i) {
        const float x = float(f->points[i][0] - 320 + f->width / 2) / float(f->width);
        const float y = float(f->points[i][1]) / 480.0f;
        glReadPixels(vp[0] + GLint(x * float(vp[2])), vp[1] + vp[3] - 1 - GLint(y * float(vp[3])),
                     1, 1, GL_RGBA, GL_UNSIGNED_BYTE, f->rgba[i]);
    }
}

// A rectangle drawn through the flat shader and the untextured pixel shader on the started
// renderer: alpha 0x40 (half of opaque 0x80) darkens the cleared grey by half, inside its
// virtual-screen rectangle only.
TEST_F(RendererStart, ARectangleDrawsThroughTheGameShadersAtItsVirtualScreenPlace) {
    ASSERT_TRUE(initRenderer());
    clearTarget(0, nullptr, 0xF0, 0xFF808080u, 1.0f);
    drawRect2D(200, 100, 400, 300, 0x40000000u, 0);
    FramePixels f;
    f.width = virtualScreenWidth();
    const int32_t points[3][2] = {{300, 200}, {130, 200}, {300, 400}}; // inside, left, below
    std::memcpy(f.points, points, sizeof points);
    runOnRenderThread(0, readFramePixels, &f);
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(f.rgba[0][c], 0x40, 2) << c;
    for (int i = 1; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(f.rgba[i][c], 0x80, 1) << i << "," << c;
}

// A quad in the world drawn with normal.xvu (normalShader) and the untextured pixel text, with
// the camera's viewProjection in registers 97-100 as the world-unit drawers load it. Every
// point lands at (X / W, Y / W) + c0.xy of the back buffer, computed here from the matrix and
// the screen constant; a point higher in the world is higher on screen.
TEST_F(RendererStart, AWorldQuadThroughViewProjectionLandsWhereTheMatrixPutsIt) {
    ASSERT_TRUE(initRenderer());
    setCamera(Vec3{10, -400, 0}, Angle16(800), Angle16(-600), nullptr);
    setVertexShaderConstants(97, &viewProjection, 4);

    const int32_t width = virtualScreenWidth();
    const float c0x = float(width / 2), c0y = 240.0f; // the screen constant of the start-up
    struct Pixel {
        float x, y;
    };
    auto project = [&](float x, float y, float z) {
        const float(*m)[4] = viewProjection.m;
        float r[4];
        for (int j = 0; j < 4; ++j) r[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
        return Pixel{r[0] / r[3] + c0x, r[1] / r[3] + c0y};
    };
    // The quad: x -60..60, z 20..80 in the plane y = 0, in front of the eye.
    const float xs[4] = {-60, 60, 60, -60}, zs[4] = {20, 20, 80, 80};
    EXPECT_LT(project(0, 0, 80).y, project(0, 0, 20).y - 50) << "higher z higher on screen";

    clearTarget(0, nullptr, 0xF0, 0xFF808080u, 1.0f);
    writePixelShader(pixelShaderRecord(notexturePixelShader));
    writeVertexShader(normalShader);
    writeStageTexture(0, nullptr);
    writeBegin(kPrimQuads);
    writeVertexData(2, 1, 1, 1, 1);
    for (int i = 0; i < 4; ++i) writeVertexData(0, xs[i], 0, zs[i], 1);
    writeEnd();

    // Points of the quad's plane, inside and well outside it (two window pixels or more from
    // its edges on the 64 x 64 test window), and an inside point mirrored about the centre row.
    struct Probe {
        Pixel at;
        bool lit;
    };
    std::vector<Probe> probes = {
        {project(0, 0, 50), true},   {project(-40, 0, 32), true},  {project(40, 0, 32), true},
        {project(-40, 0, 68), true}, {project(40, 0, 68), true},   {project(-110, 0, 50), false},
        {project(110, 0, 50), false}, {project(0, 0, 130), false}, {project(0, 0, -30), false},
    };
    const Pixel high = project(0, 0, 70);
    probes.push_back({Pixel{high.x, 2 * c0y - high.y}, false});

    // The back buffer's pixel x is the virtual screen's x + (width - 640) / 2.
    std::vector<FramePixels> reads((probes.size() + 2) / 3);
    for (size_t i = 0; i < probes.size(); ++i) {
        FramePixels& f = reads[i / 3];
        f.width = width;
        f.points[i % 3][0] = int32_t(std::lround(probes[i].at.x - float(width - 640) / 2));
        f.points[i % 3][1] = int32_t(std::lround(probes[i].at.y));
    }
    for (FramePixels& f : reads) runOnRenderThread(0, readFramePixels, &f);
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
    for (size_t i = 0; i < probes.size(); ++i) {
        const uint8_t* rgba = reads[i / 3].rgba[i % 3];
        SCOPED_TRACE(testing::Message() << "probe " << i << " at " << probes[i].at.x << ","
                                        << probes[i].at.y);
        ASSERT_GE(probes[i].at.x, 0);
        ASSERT_LT(probes[i].at.x, float(width));
        ASSERT_GE(probes[i].at.y, 0);
        ASSERT_LT(probes[i].at.y, 480);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rgba[c], probes[i].lit ? 0xFF : 0x80) << c;
    }
}

} // namespace
