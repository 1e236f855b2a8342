// Immediate text's commands run through the device's own handlers (OpenGL, on the test
// thread): every field of the batch's set-up, its quads, its clip and its close arrives where
// the device keeps it, and no command is refused.
#include "engine/font/font_format.h"
#include "engine/font/text.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_states.h"
#include "gfx/texture.h"
#include "gfx/vertex_format.h"
#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"
#include "render/tex_image.h"
#include "render/texture_cache.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/font_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::TestDevice;

// A 64 x 32 font texture (32-bit texels, or indexes with a palette) with one glyph 'A' on
// texels (0, 0)-(30, 30), advance 45.
std::vector<uint8_t> oneGlyphFont(bool paletted) {
    // The description goes through buildTexImage to become the font's texture. Every texel is the
    // same, so the test tells quads apart only by their texture coordinates, not by their colours.
    testsupport::TexDesc desc;
    desc.width = 64;
    desc.height = 32;
    if (paletted) {
        // With a palette, the record carries kTexHasTexture, 1024 palette bytes that are all 0xFF,
        // and one index per texel. Every index is 1, so each texel reads the same entry.
        desc.flags = testsupport::kTexHasTexture;
        desc.palette.assign(1024, 0xFF);
        desc.indexes.assign(64 * 32, 1);
    } else {
        // Without a palette, each texel is four 0xFF bytes, 64 × 32 × 4 bytes in all.
        desc.rgba.assign(64 * 32 * 4, 0xFF);
    }
    testsupport::FontBuilder b;
    // The space covers no texels and only advances by 30. 'A' spans texels 0 to 30 on both axes,
    // with advance 45.
    b.glyph({' ', 0, 0, 0, 0, 0, 30, {}});
    b.glyph({'A', 0, 30, 0, 30, 0, 45, {}});
    b.mapCharacters().texture(testsupport::buildTexImage(desc));
    return b.build();
}

// The parameter picks the kind of font texture: false builds 32-bit texels, true builds palette
// indexes. The instantiation below names these ThirtyTwoBit and Paletted.
class TextCommands : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        device = std::make_unique<TestDevice>(true, 1u << 20);
        initTextureCache();
        fontBytes = oneGlyphFont(GetParam());
        // The font must fix up before fontTexture can find its texture record inside it.
        ASSERT_TRUE(fixUpFont(fontBytes.data(), int32_t(fontBytes.size())));
        texture = const_cast<uint8_t*>(fontTexture(fontBytes.data()));
        // The texture record runs from its own start to the end of the font's bytes, so its size
        // is the font's end minus its address.
        fixUpTexture(texture, int32_t(fontBytes.data() + fontBytes.size() - texture));
        // Runs the commands that the fix-up queued, so the flag checked next reflects what the
        // device actually made.
        device->run();
        ASSERT_NE(texFlags(texture) & kTexHasTexture, 0);
        // The test overwrites textVertexShader. The saved value is put back first thing in
        // TearDown.
        savedShader = textVertexShader;
    }
    void TearDown() override {
        textVertexShader = savedShader;
        // Releasing queues device commands. The run below executes them, so any refusal among them
        // is recorded before the recorder is checked.
        if (texture) releaseTexture(texture);
        resetTextureCache();
        device->run();
        // Every expression the recorder caught while the device ran becomes a failure. This is how
        // a refused command fails the test.
        for (const std::string& e : asserts.expressions()) ADD_FAILURE() << "refused: " << e;
        device.reset();
    }
    GlDevice* d() const { return device->get(); }
    // Reads the little-endian 32-bit handle word at the given offset of the texture record and
    // resolves it. The test reads offset 8 as the texture header and offset 16 as the palette.
    void* resolved(uint32_t offset) const { return resolveHandle(KOT::loadU32LE(texture + offset)); }

    testsupport::AssertRecorder asserts;
    std::unique_ptr<TestDevice> device;
    std::vector<uint8_t> fontBytes;
    uint8_t* texture = nullptr;
    uint64_t savedShader = 0;
};

TEST_P(TextCommands, BatchStateQuadsClipAndCloseReachTheDevice) {
    // It is static, so its address stays valid for as long as the device may keep it. Only that
    // address is used: it is installed as the text vertex shader and compared with what the device
    // receives.
    alignas(16) static uint8_t vertexRecord[256] = {};
    textVertexShader = uint64_t(reinterpret_cast<uintptr_t>(vertexRecord));
    const uint32_t stageStates[] = {3, 4};
    // Stage 0's states 3 and 4 start at 7, so the 2 that the batch writes (and that the close
    // leaves) shows up as a change.
    for (uint32_t s : stageStates) d()->stages[0].states[s] = 7;

    // The colour is read low byte first: red 0x20, green 0x40, blue 0xFF, alpha 0x80. The colour
    // register is checked in that order below.
    beginTextDraw(fontBytes.data(), 0x80FF4020u, 0);
    // The arguments are left, top, right, bottom, so the scissor below is 115 − 10 = 105 wide and
    // 60 − 20 = 40 high.
    setTextClipRect(10, 20, 115, 60);
    drawText8(100, 100, "A");
    device->run();

    EXPECT_EQ(static_cast<const void*>(d()->currentVertexShader), vertexRecord);
    const auto* header = static_cast<const TextureHeader*>(resolved(8));
    ASSERT_NE(header, nullptr);
    EXPECT_NE(d()->stages[0].texture, nullptr);
    EXPECT_EQ(d()->stages[0].texture, deviceTextureOf(header));
    if (GetParam()) {
        const auto* palette = static_cast<const ResourceHeader*>(resolved(16));
        ASSERT_NE(palette, nullptr);
        EXPECT_NE(d()->stages[0].palette, nullptr);
        EXPECT_EQ(d()->stages[0].palette, deviceObjectOf(d(), resourceHandle(palette)));
    }
    const uint32_t* rs = d()->renderStateShadow;
    // 0x302 and 0x303 are GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, and 0x8006 is GL_FUNC_ADD:
    // source-alpha blending, with depth writes turned off.
    EXPECT_EQ(rs[kRsBlendEnable], 1u);
    EXPECT_EQ(rs[kRsBlendSrc], 0x302u);
    EXPECT_EQ(rs[kRsBlendDst], 0x303u);
    EXPECT_EQ(rs[kRsBlendEquation], 0x8006u);
    EXPECT_EQ(rs[kRsDepthWrite], 0u);
    for (uint32_t s : stageStates) EXPECT_EQ(d()->stages[0].states[s], 2u) << s;
    EXPECT_EQ(d()->immediatePrimitive, kPrimitiveQuads);

    // The colour register holds the constant colour; the quad's corners run top-left,
    // top-right, bottom-right, bottom-left at depth 400, centred on the 640 x 480 screen.
    ASSERT_EQ(d()->immediate[2].size(), 1u);
    const float colour[4] = {0x20 / 255.0f, 0x40 / 255.0f, 1.0f, 0x80 / 255.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d()->immediate[2][0].v[i], colour[i]) << i;
    ASSERT_EQ(d()->immediate[0].size(), 4u);
    ASSERT_EQ(d()->immediate[1].size(), 4u);
    // Each row is x, y, u, v. Centring moves the glyph at (100, 100) by −320 and −240, giving −220
    // and −140. Its 30 texels become 10 units, giving −210 and −130. The coordinates u and v run
    // to 30 / 64 and 30 / 32 of the 64 × 32 texture.
    const float corners[4][4] = {{-220, -140, 0, 0}, {-210, -140, 30 / 64.0f, 0},
                                 {-210, -130, 30 / 64.0f, 30 / 32.0f}, {-220, -130, 0, 30 / 32.0f}};
    for (int c = 0; c < 4; ++c) {
        const float* p = d()->immediate[0][size_t(c)].v;
        const float* t = d()->immediate[1][size_t(c)].v;
        EXPECT_FLOAT_EQ(p[0], corners[c][0]) << c;
        EXPECT_FLOAT_EQ(p[1], corners[c][1]) << c;
        EXPECT_FLOAT_EQ(p[2], 400.0f) << c;
        EXPECT_FLOAT_EQ(p[3], 1.0f) << c;
        EXPECT_FLOAT_EQ(t[0], corners[c][2]) << c;
        EXPECT_FLOAT_EQ(t[1], corners[c][3]) << c;
    }
    // The clip's size survives whatever shift centres the screen.
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(d()->cache.scissor[2], 105);
    EXPECT_EQ(d()->cache.scissor[3], 40);

    // The record is no shader to draw with: the quad goes, the close still runs.
    for (auto& a : d()->immediate) a.clear();
    endTextDraw();
    device->run();
    // The close returns the device to no immediate primitive, with blending off and depth writes
    // on, and leaves the stage states at 2.
    EXPECT_EQ(d()->immediatePrimitive, kPrimitiveNone);
    EXPECT_EQ(rs[kRsBlendEnable], 0u);
    EXPECT_EQ(rs[kRsDepthWrite], 1u);
    for (uint32_t s : stageStates) EXPECT_EQ(d()->stages[0].states[s], 2u) << s;
    // Drops the device's pointer to the static record before TearDown runs more commands on the
    // device.
    d()->currentVertexShader = nullptr;
}

// Each test in the suite runs once per texture kind.
INSTANTIATE_TEST_SUITE_P(Textures, TextCommands, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Paletted" : "ThirtyTwoBit");
                         });

} // namespace
