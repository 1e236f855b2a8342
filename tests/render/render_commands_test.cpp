// The renderer's command writers run through the device's own handlers (on OpenGL, on the
// test thread): each command must carry exactly the payload its handler reads, so every field
// arrives where the device keeps it and no command is refused.
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/device.h"
#include "gfx/render_states.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/program_cache.h"
#include "gfx/vertex_buffer.h"
#include "port/mem/heap.h"
#include "render/render_commands.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::TestDevice;

// Each test gets its own device and shader state. Written commands run only when device->run() is
// called.
class RenderCommands : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<TestDevice>(true, 1u << 20);
        setupShaderState(d()); // the pixel shader command's handler
    }
    // Runs whatever is still queued first, so a refusal from the last commands is recorded before
    // the recorder is read.
    void TearDown() override {
        device->run();
        releaseShaderState(d());
        // Each expression the recorder holds becomes a failure of the test.
        for (const std::string& e : asserts.expressions()) ADD_FAILURE() << "refused: " << e;
        device.reset();
    }
    GlDevice* d() const { return device->get(); }

    testsupport::AssertRecorder asserts; // any refused or misread command reports
    std::unique_ptr<TestDevice> device;
};

TEST_F(RenderCommands, RenderStateReachesTheDevicesStateAndBothShadows) {
    writeRenderState(kRsBlendSrc, 0x302);
    writeRenderState(kRsDepthWrite, 0);
    device->run();
    EXPECT_EQ(d()->renderStateShadow[kRsBlendSrc], 0x302u);
    EXPECT_EQ(d()->renderStateShadow[kRsDepthWrite], 0u);
    // The global shadow must agree with the device's own shadow.
    EXPECT_EQ(renderStateShadow[kRsBlendSrc], 0x302);
    writeRenderState(kRsDepthWrite, 1);
    device->run();
    EXPECT_EQ(d()->renderStateShadow[kRsDepthWrite], 1u);
}

TEST_F(RenderCommands, StageTextureAndPaletteLandOnTheirStage) {
    // Only the address of dummyTexture travels. The device stores it as stage 1's texture pointer.
    int dummyTexture = 0;
    writeStageTexture(1, &dummyTexture);
    ResourceHeader* palette =
        makePaletteResource(memAllocAligned(kPaletteResourceBytes, 0, 4, "unnamed_allocation"));
    ASSERT_NE(resourceHandle(palette), 0u);
    // The device object behind the palette's handle is what stage 2 must end up holding.
    const void* colours = deviceObjectOf(d(), resourceHandle(palette));
    writeStagePalette(2, palette);
    device->run();
    EXPECT_EQ(d()->stages[1].texture, reinterpret_cast<DeviceTexture*>(&dummyTexture));
    EXPECT_EQ(d()->stages[2].palette, colours);
    // The header's top flag bit travels in bit 0 of the pointer.
    palette->word |= 0x80000000u;
    writeStagePalette(2, palette);
    device->run();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d()->stages[2].palette),
              reinterpret_cast<uintptr_t>(colours) | 1);
    // Null texture and palette clear both stages.
    writeStageTexture(1, nullptr);
    writeStagePalette(2, nullptr);
    device->run();
    EXPECT_EQ(d()->stages[1].texture, nullptr);
    EXPECT_EQ(d()->stages[2].palette, nullptr);
    // Clears the flag set above before the palette is released.
    palette->word &= ~0x80000000u;
    releaseResource(palette);
}

TEST_F(RenderCommands, ShadersBecomeTheCurrentOnes) {
    // A vertex shader is named by its record's address.
    alignas(16) uint8_t vertexRecord[256] = {};
    writeVertexShader(vertexRecord);
    PixelShaderRecord pixelRecord{};
    writePixelShader(&pixelRecord);
    device->run();
    EXPECT_EQ(static_cast<const void*>(d()->currentVertexShader), vertexRecord);
    EXPECT_EQ(d()->currentPixelShader, &pixelRecord);
}

TEST_F(RenderCommands, ImmediatePrimitiveCollectsItsRegisters) {
    // Register 2 takes the colour and register 0 the position. A single position write gives
    // exactly one entry in register 0's list.
    writeBegin(kPrimQuads);
    writeVertexData(2, 0.25f, 0.5f, 0.75f, 1.0f);
    writeVertexData(0, -320.0f, 240.0f, 400.0f, 1.0f);
    device->run();
    EXPECT_EQ(d()->immediatePrimitive, uint32_t(kPrimQuads));
    ASSERT_EQ(d()->immediate[0].size(), 1u);
    ASSERT_FALSE(d()->immediate[2].empty());
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f}, position[4] = {-320.0f, 240.0f, 400.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d()->immediate[2].back().v[i], colour[i]) << i;
        EXPECT_EQ(d()->immediate[0].back().v[i], position[i]) << i;
    }
    // A primitive without a vertex shader draws nothing; the end still closes it.
    d()->immediate[0].clear();
    d()->immediate[2].clear();
    // After the end, the device's primitive no longer reads kPrimQuads.
    writeEnd();
    device->run();
    EXPECT_EQ(d()->immediatePrimitive, 11u);
}

TEST_F(RenderCommands, ScissorOnWithItsRectangleAndOffWithout) {
    const int32_t rect[4] = {10, 20, 30, 40};
    // The cache's third and fourth entries must both be 20, the differences 30 - 10 and 40 - 20.
    writeScissor(rect);
    device->run();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(d()->cache.scissor[2], 20);
    EXPECT_EQ(d()->cache.scissor[3], 20);
    // A null rectangle disables the scissor test and zeroes every cached entry.
    writeScissor(nullptr);
    device->run();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d()->cache.scissor[i], 0) << i;
}

TEST_F(RenderCommands, GammaRampFillsTheDevicesTable) {
    uint8_t ramp[768];
    // Red is the identity, green reversed and blue halved, so each channel of the device's table
    // can be told apart.
    for (int i = 0; i < 256; ++i) {
        ramp[i] = uint8_t(i);
        ramp[256 + i] = uint8_t(255 - i);
        ramp[512 + i] = uint8_t(i / 2);
    }
    writeGammaRamp(0, ramp);
    device->run();
    // Samples entries 0, 51, … 255. Each float times 255 must give back its ramp byte.
    for (int i = 0; i < 256; i += 51) {
        EXPECT_NEAR(d()->gammaTable[i][0] * 255.0f, float(i), 0.01f) << i;
        EXPECT_NEAR(d()->gammaTable[i][1] * 255.0f, float(255 - i), 0.01f) << i;
        EXPECT_NEAR(d()->gammaTable[i][2] * 255.0f, float(i / 2), 0.01f) << i;
    }
}

TEST_F(RenderCommands, StreamSourceIsUnbound) {
    int dummyBuffer = 0;
    // A non-null buffer and stride 32 make the unbinding visible.
    d()->streams[0] = {reinterpret_cast<VertexBufferObject*>(&dummyBuffer), 32};
    writeStreamSource(nullptr, 0);
    device->run();
    EXPECT_EQ(d()->streams[0].buffer, nullptr);
    EXPECT_EQ(d()->streams[0].stride, 0u);
}

} // namespace
