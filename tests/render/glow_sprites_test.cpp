// Glow sprites and effect lines in the command log: the corners of a sprite from its projected
// centre, the near and off-screen cut (entries consumed either way), groups by texture and
// flags in the order of their first entries, the 128-entry lists, and the line list.
#include "render/view.h"
#include "engine/math/angle16.h"
#include "render/glow_sprites.h"
#include "tests/render/effect_commands.h"
#include "tests/support/tex_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using rendertest::EffectLog;

class GlowSprites : public ::testing::Test {
protected:
    void SetUp() override {
        clearGlowSpritesAndLines();
        // Looking along +z from the origin: X = 496 x, Y = 496 y, W = z.
        cameraMatrix = Matrix43{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        viewProjection = projectionMatrix;
    }
    void TearDown() override { clearGlowSpritesAndLines(); }
    testsupport::TestDevice device{false, 4u << 20};
    // 24 x 40 pixels: its texture covers 24/32 by 40/64 of the power-of-two texture.
    std::vector<uint8_t> imageA = testsupport::solidTexImage(24, 40, 0xFFFFFFFFu);
    std::vector<uint8_t> imageB = testsupport::solidTexImage(16, 16, 0xFFFFFFFFu);
};

// Builds a sprite of size 100 coloured 255, 128, 0, 51 whose texture is the image's data pointer,
// so sprites made from the same image share a texture and can be grouped together.
GlowSprite sprite(const std::vector<uint8_t>& image, float x, float y, float z, int16_t flags = 2) {
    GlowSprite g{};
    g.x = x, g.y = y, g.z = z;
    g.size = 100.0f;
    g.red = 255, g.green = 128, g.blue = 0, g.alpha = 51;
    g.texture = image.data();
    g.flags = flags;
    return g;
}

// The depth a vertex at clip W w should carry, which the tests compare within 4. For example,
// depthOf(100) = (100.13351 - 4.0053406) / 100 * 16776960 ≈ 16127385.
float depthOf(float w) { return (1.0013351f * w - 4.0053406f) / w * 16776960.0f; }

TEST_F(GlowSprites, CornersTurnAboutTheProjectedCentreWithTheDepthPulledIn) {
    GlowSprite g = sprite(imageA, 10, 5, 110);
    // With a bias of 10, x and y divide by W 110 while the depth stays that of W 100.
    g.depthBias = 10.0f;
    g.angle = 0x2000; // an eighth of a turn
    queueGlowSprite(g);
    EffectLog log(device);
    drawGlowSprites();
    const auto prims = log.primitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].type, 8u);
    ASSERT_EQ(prims[0].vertices.size(), 4u);
    // P = centre - (0, 0, 1) x 10: X = 4960, Y = 2480, W(P) = 100, W' = 110.
    const float x = 4960.0f / 110.0f, y = 2480.0f / 110.0f, s = 100.0f * 0.9f / 110.0f;
    // n is the cosine of the angle less a quarter turn, which is its sine; at an eighth of a turn
    // both c and n are about 0.7071 s.
    const float c = cosAngle16(0x2000) * s, n = cosAngle16(Angle16(0x2000 - 0x4000)) * s;
    // Corners run top-left, top-right, bottom-right, bottom-left, with the uvs covering only the
    // 24 x 40 part of the 32 x 64 texture.
    const float want[4][4] = {{0, 0, x - c, y - n},
                              {24.0f / 32, 0, x + n, y - c},
                              {24.0f / 32, 40.0f / 64, x + c, y + n},
                              {0, 40.0f / 64, x - n, y + c}};
    for (int i = 0; i < 4; ++i) {
        const auto& v = prims[0].vertices[size_t(i)];
        EXPECT_FLOAT_EQ(v.uv[0], want[i][0]) << i;
        EXPECT_FLOAT_EQ(v.uv[1], want[i][1]) << i;
        EXPECT_NEAR(v.position[0], want[i][2], 1e-4f) << i;
        EXPECT_NEAR(v.position[1], want[i][3], 1e-4f) << i;
        EXPECT_NEAR(v.position[2], depthOf(100.0f), 4.0f) << i;
        EXPECT_FLOAT_EQ(v.colour[1], 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(v.colour[3], 51.0f / 255.0f);
    }
    // Drawing empties the queue.
    EXPECT_EQ(glowSpriteCount, 0);
}

TEST_F(GlowSprites, NearAndFarOffSpritesAreConsumedNotDrawn) {
    queueGlowSprite(sprite(imageA, 0, 0, 19.5f));       // under 20 in front
    queueGlowSprite(sprite(imageA, 0, 0, -100));        // behind
    queueGlowSprite(sprite(imageA, 2000, 0, 100));      // |X| = 992000 > 700 x 100
    queueGlowSprite(sprite(imageA, 0, 61, 100));        // |Y| = 30256 > 300 x 100
    // At exactly 20 the sprite passes, so only W below 20 is cut.
    queueGlowSprite(sprite(imageA, 0, 0, 20));          // drawn
    EffectLog log(device);
    drawGlowSprites();
    const auto prims = log.primitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].vertices.size(), 4u);
    EXPECT_EQ(glowSpriteCount, 0);
    // Every consumed entry has its texture cleared, whether it was drawn or cut.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(glowSprites[i].texture, nullptr) << i;
}

TEST_F(GlowSprites, GroupsByTextureAndFlagsInTheOrderOfTheirFirstEntries) {
    queueGlowSprite(sprite(imageA, 0, 0, 100, 2));
    queueGlowSprite(sprite(imageA, 0, 0, 100, 0));
    // Image B gets flags 3, which sets bit 1 as the default 2 does; the A entries alternate
    // between flags 2 and 0.
    queueGlowSprite(sprite(imageB, 0, 0, 100, 3));
    queueGlowSprite(sprite(imageA, 0, 0, 100, 2));
    queueGlowSprite(sprite(imageA, 0, 0, 100, 0));
    EffectLog log(device);
    drawGlowSprites();
    const auto prims = log.primitives();
    // Groups are A/2 (entries 1 and 4, 8 vertices), A/0 (entries 2 and 5, 8 vertices) and B/3 (4
    // vertices).
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_EQ(prims[0].vertices.size(), 8u);
    EXPECT_EQ(prims[1].vertices.size(), 8u);
    EXPECT_EQ(prims[2].vertices.size(), 4u);
    // Additive for flag bit 1, alpha blending otherwise; restored at the end.
    EXPECT_EQ(log.renderStates(63), (std::vector<uint32_t>{1, 0x303, 1}));
    EXPECT_EQ(log.renderStates(59), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(log.renderStates(64), (std::vector<uint32_t>{0, 1}));
    // Image B is 16 x 16, already a power of two, so its uv reaches 1.
    EXPECT_FLOAT_EQ(prims[2].vertices[2].uv[0], 1.0f) << "image B fills its texture";
}

TEST_F(GlowSprites, ListsHoldOneHundredTwentyEight) {
    // The 129th sprite is dropped, and the count stays at 128.
    for (int i = 0; i < 129; ++i) queueGlowSprite(sprite(imageA, 0, 0, 100));
    EXPECT_EQ(glowSpriteCount, 128);
    EffectLine l{};
    for (int i = 0; i < 128; ++i) EXPECT_TRUE(queueEffectLine(l));
    // Unlike queueGlowSprite, queueEffectLine reports a full list by returning false.
    EXPECT_FALSE(queueEffectLine(l));
    EXPECT_EQ(effectLineCount, 128);
}

TEST_F(GlowSprites, EffectLinesDrawAsOneLineListAndEmpty) {
    queueEffectLine(EffectLine{0, 0, 100, 10, 20, 200, 255, 0, 0, 128, 0, 0, 255, 64});
    queueEffectLine(EffectLine{-5, 0, 50, 5, 0, 50, 10, 20, 30, 40, 50, 60, 70, 80});
    EffectLog log(device);
    drawEffectLines();
    const auto prims = log.primitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].type, 2u);
    ASSERT_EQ(prims[0].vertices.size(), 4u);
    const auto& v = prims[0].vertices;
    EXPECT_FLOAT_EQ(v[0].colour[0], 1.0f);
    EXPECT_FLOAT_EQ(v[0].colour[3], 1.0f);
    EXPECT_FLOAT_EQ(v[1].colour[2], 1.0f);
    EXPECT_FLOAT_EQ(v[1].colour[3], 0.5f);
    // The second vertex, at (10, 20, 200), projects to 4960 / 200 = 24.8 and 9920 / 200 = 49.6.
    EXPECT_NEAR(v[1].position[0], 4960.0f / 200.0f, 1e-4f);
    EXPECT_NEAR(v[1].position[1], 9920.0f / 200.0f, 1e-4f);
    EXPECT_NEAR(v[1].position[2], depthOf(200.0f), 4.0f);
    // The second line's first end, at (-5, 0, 50), projects to -49.6.
    EXPECT_FLOAT_EQ(v[2].position[0], -5.0f * 496.0f / 50.0f);
    // Lines are drawn with no texture on stage 0.
    EXPECT_EQ(log.stageTextures(0), std::vector<const void*>{nullptr});
    EXPECT_EQ(log.renderStates(63), std::vector<uint32_t>{1});
    EXPECT_EQ(effectLineCount, 0);
    // After the mark, commands() holds only what comes later, so an empty second call can be seen
    // to record nothing.
    log.mark();
    drawEffectLines();
    EXPECT_TRUE(log.commands().empty()) << "an empty list draws nothing";
}

} // namespace
