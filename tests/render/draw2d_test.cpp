/*
 * These tests check the 2D drawing calls: the virtual screen width for each window shape, the quad
 * corners and texture coordinates of sprites, their render and texture-stage states, scissor
 * rectangles under a wide window, a letterbox or the shop, and how many tiles a window frame
 * queues. The fixture puts a local PlatformWindow in place of the platform singleton, 854 x 480
 * unless a case resizes it, and restores the old pointer afterwards. Each test draws and then
 * reads the recorded commands back through the helpers inherited from RingTest. Image builds a
 * minimal texture header, and Tiles answers the frame's tile lookups and counts the queued draw
 * nodes by image address.
 */
#include "frontend/shop.h"
#include "player/player_record.h"
#include "port/window/platform_window.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/tex_image.h"
#include "play/story_flags.h"
#include "tests/render/render_fixture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

using rendertest::RingTest;

// The header is 64 bytes, with width, height and flags stored little-endian at their offsets and
// every other byte zero.
struct Image {
    uint8_t bytes[64] = {};
    Image(int16_t w, int16_t h, uint16_t flags = kTexHasTexture) {
        KOT::storeU16LE(bytes + kTexWidth, uint16_t(w));
        KOT::storeU16LE(bytes + kTexHeight, uint16_t(h));
        KOT::storeU16LE(bytes + kTexFlags, flags);
    }
};

// A window of the given client size as the platform singleton, for the virtual width.
class Draw2DTest : public RingTest {
protected:
    // Later tests change letterboxExtra, shopRunning and bucketDrawing, so they are zeroed here
    // before every test.
    void SetUp() override {
        RingTest::SetUp();
        previous = PlatformWindow::s_pInstance;
        PlatformWindow::s_pInstance = &window;
        setWindow(854, 480);
        letterboxExtra = 0;
        shopRunning = 0;
        bucketDrawing = 0;
    }
    void TearDown() override {
        PlatformWindow::s_pInstance = previous;
        letterboxExtra = 0;
        shopRunning = 0;
        // ResetClipRectFollowsTheShop sets two players, so one is restored here.
        playerCount = 1;
        RingTest::TearDown();
    }
    void setWindow(int32_t w, int32_t h) {
        window.windowWidth = w;
        window.windowHeight = h;
    }
    PlatformWindow window;
    PlatformWindow* previous = nullptr;
};

// The expected widths are 480 × w / h rounded up: 1920 × 480 / 1080 = 853.3 gives 854, and 2560 ×
// 480 / 1080 = 1137.8 gives 1138.
TEST_F(Draw2DTest, VirtualScreenWidthByWindowShape) {
    struct Case {
        int32_t w, h, width;
    } cases[] = {{1920, 1080, 854}, {854, 480, 854}, {1024, 768, 640}, {2560, 1080, 1138},
                 {1280, 1024, 600}};
    for (const Case& c : cases) {
        setWindow(c.w, c.h);
        EXPECT_EQ(virtualScreenWidth(), c.width) << c.w << "x" << c.h;
    }
}

TEST_F(Draw2DTest, SpriteQuadCoversTheImageWithScaledCoordinates) {
    Image img(100, 30);
    drawTexture2D(img.bytes, -100, 50, 0xFF0000FF, 0);
    const auto v = vertices();
    ASSERT_EQ(v.size(), 4u);
    // Positions are shifted by the centre of 640 x 480, so x -100 becomes -420 and y 50 becomes
    // -190.
    EXPECT_FLOAT_EQ(v[0].x, -420);
    EXPECT_FLOAT_EQ(v[0].y, -190);
    EXPECT_FLOAT_EQ(v[0].z, 400);
    EXPECT_FLOAT_EQ(v[2].x, -320);
    EXPECT_FLOAT_EQ(v[2].y, -160);
    // Texture coordinates divide by the next power of two, so 100 / 128 and 30 / 32.
    EXPECT_FLOAT_EQ(v[2].u, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(v[2].v, 30.0f / 32.0f);
    // Depth write from the argument, back on afterwards; no blending for a plain image.
    const auto rs = renderStates();
    ASSERT_GE(rs.size(), 2u);
    EXPECT_EQ(rs.front(), std::make_pair(64u, 0u));
    EXPECT_EQ(rs.back(), std::make_pair(64u, 1u));
}

TEST_F(Draw2DTest, ImagesWithoutATextureDrawNothing) {
    Image img(16, 16, 0);
    drawTexture2D(img.bytes, 0, 0, 0, 1);
    drawClippedSprite(img.bytes, 0, 0, 0, 0, 0, 100, 100, 0, 0, 1);
    EXPECT_TRUE(commands().empty());
}

TEST_F(Draw2DTest, BlendedImagesSwitchBlendingOnAndOff) {
    Image img(16, 16, kTexHasTexture | kTexBlended);
    drawTexture2D(img.bytes, 0, 0, 0, 1);
    const auto rs = renderStates();
    // Blending goes off in the state just before the last one.
    EXPECT_EQ(rs.front(), std::make_pair(59u, 1u));
    EXPECT_NE(std::find(rs.begin(), rs.end(), std::make_pair(62u, 0x302u)), rs.end());
    EXPECT_EQ(rs[rs.size() - 2], std::make_pair(59u, 0u));
}

TEST_F(Draw2DTest, ClipRectanglesOnAWideWindowAndUnderALetterbox) {
    Image img(64, 64);
    struct Case {
        int32_t letterbox;
        int32_t x0, y0, x1, y1;
        std::array<int32_t, 4> scissor; // window-relative
    } cases[] = {
        {0, -200, 0, 900, 479, {0, 0, 853, 479}},     // clamped at -107 and 746
        {32, 0, 100, 640, 300, {107, 36, 747, 236}},  // letterbox 32: 100..300 -> 36..236
        {0, 10, 10, 20, 20, {117, 10, 127, 20}},
    };
    for (const Case& c : cases) {
        letterboxExtra = c.letterbox;
        clearCommands();
        drawClippedSprite(img.bytes, 0, 0, 0, c.x0, c.y0, c.x1, c.y1, 0, 0, 1);
        const auto s = scissors();
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s[0], c.scissor) << c.x0 << " " << c.y0;
        EXPECT_EQ(s.back(), (std::array<int32_t, 4>{0, 0, 854, 480})); // reset afterwards
    }
    letterboxExtra = 0;
    clearCommands();
    drawClippedSprite(img.bytes, 0, 0, 0, 300, 0, 300, 100, 0, 0, 1); // empty after clamping
    EXPECT_TRUE(commands().empty());
}

// A sprite's image goes on stage 0 with its linear filters right behind it (one group of the
// ring), before the quad; the filters are set again after it.
TEST_F(Draw2DTest, SpritesBindTheirImageWithLinearFilters) {
    Image img(32, 32);
    const std::function<void()> draws[] = {
        [&] { drawTexture2D(img.bytes, 0, 0, 0, 1); },
        [&] { drawClippedSprite(img.bytes, 0, 0, 0, 0, 0, 100, 100, 0, 0, 1); }};
    for (const auto& draw : draws) {
        clearCommands();
        draw();
        const auto c = commands();
        // The checks below look for the image binding at the first texture command and the states
        // that follow it.
        const auto texture = std::find_if(c.begin(), c.end(), [](const auto& d) {
            return d.opcode == CmdSetTexture;
        });
        // The indices up to texture[4] are read below, so at least five commands must exist from
        // there on.
        ASSERT_GE(std::distance(texture, c.end()), 5);
        EXPECT_EQ(texture[1].opcode, uint32_t(CmdSetPalette));
        const std::array<uint32_t, 2> filters[] = {{4, 2}, {3, 2}};
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(texture[2 + i].opcode, uint32_t(CmdSetTextureStageState));
            auto p = texture[2 + i].payload();
            // The first payload word is the stage, 0.
            EXPECT_EQ(p.word(), 0u);
            // The two reads happen in order, because braced initialisers evaluate left to right.
            EXPECT_EQ((std::array<uint32_t, 2>{p.word(), p.word()}), filters[i]);
        }
        EXPECT_EQ(texture[4].opcode, uint32_t(CmdBegin));
        EXPECT_EQ(std::count_if(c.begin(), c.end(),
                                [](const auto& d) { return d.opcode == CmdSetTextureStageState; }),
                  4);
    }
}

TEST_F(Draw2DTest, MirroredClippedSprites) {
    Image img(20, 10);
    drawClippedSprite(img.bytes, 5, 5, 0, 0, 0, 100, 100, 1, 1, 1);
    const auto v = vertices();
    ASSERT_EQ(v.size(), 4u);
    // Power-of-two rounding gives 20 → 32 and 10 → 16; with both mirror flags set, the first
    // corner takes the largest coordinates and the third takes 0.
    const float um = 20.0f / 32.0f, vm = 10.0f / 16.0f;
    EXPECT_FLOAT_EQ(v[0].u, um);
    EXPECT_FLOAT_EQ(v[0].v, vm);
    EXPECT_FLOAT_EQ(v[2].u, 0);
    EXPECT_FLOAT_EQ(v[2].v, 0);
}

TEST_F(Draw2DTest, RectangleAlphaCountsFrom128) {
    drawRect2D(10, 20, 30, 40, 0x40000000, 0);
    for (auto& c : commands()) {
        if (c.opcode != CmdSetVertexData) continue;
        auto p = c.payload();
        // Only vertex-data commands whose first word is 2 are checked; there the fourth float is
        // alpha 0x40 = 64 over 128, which is 0.5.
        if (p.word() != 2) continue;
        EXPECT_FLOAT_EQ(p.f32(), 0);
        p.f32();
        p.f32();
        EXPECT_FLOAT_EQ(p.f32(), 0.5f);
    }
    const auto v = vertices();
    ASSERT_EQ(v.size(), 4u);
    // The third and fourth arguments are the far corner, not a size: x runs 10 to 30, so v[1].x is
    // 30 − 320.
    EXPECT_FLOAT_EQ(v[1].x, 30 - 320);
    EXPECT_FLOAT_EQ(v[2].y, 40 - 240);
}

TEST_F(Draw2DTest, ResetClipRectFollowsTheShop) {
    struct Case {
        int32_t shop, drawing, players, layout;
        std::array<int32_t, 4> rect;
    } cases[] = {
        {0, 0, 1, 0, {0, 0, 854, 480}},
        {1, 0, 1, 1, {427, 0, 854, 480}},
        {1, 1, 1, 1, {0, 0, 854, 480}},
        {1, 0, 2, 2, {638, 479, 854, 480}},
        {1, 0, 2, 0, {0, 0, 320, 480}},
        {1, 0, 2, 1, {427, 0, 854, 480}},
    };
    for (const Case& c : cases) {
        shopRunning = c.shop;
        bucketDrawing = c.drawing;
        playerCount = c.players;
        shopLayout = c.layout;
        clearCommands();
        resetClipRect();
        ASSERT_EQ(scissors().size(), 1u);
        EXPECT_EQ(scissors()[0], c.rect) << c.shop << c.drawing << c.players << c.layout;
    }
    // TearDown does not reset bucketDrawing, so it is cleared here.
    bucketDrawing = 0;
}

// Nine tiles keyed by name.
struct Tiles {
    std::map<std::string, Image> images;
    Tiles() {
        for (const char* n : {"tiletopleft.tex", "tiletopright.tex", "tilebotleft.tex",
                              "tilebotright.tex", "tiletop.tex", "tilebot.tex", "tileleft.tex",
                              "tileright.tex", "tilecenter.tex"})
            images.emplace(n, Image(32, 32));
    }
    // This is the frame's lookup callback; self is the Tiles object, and a name missing from the
    // map gives nullptr.
    static const uint8_t* lookup(void* self, const char* name) {
        auto& m = static_cast<Tiles*>(self)->images;
        auto it = m.find(name);
        return it == m.end() ? nullptr : it->second.bytes;
    }
    // The walk starts at each head's next and counts a node when its texture is the address of one
    // of the images. Map nodes do not move, so those addresses stay valid while the Tiles object
    // lives.
    std::map<std::string, int> count() const {
        std::map<std::string, int> n;
        for (int b = 0; b < kDrawBuckets; ++b)
            for (const DrawNode* d = drawBucketHead(b)->next; d; d = d->next)
                for (auto& [name, img] : images)
                    if (d->texture == img.bytes) ++n[name];
        return n;
    }
};

TEST_F(Draw2DTest, WindowFrameTileCounts) {
    struct Case {
        int32_t w, h;
        int top, left, centre;
    } cases[] = {{58, 58, 0, 0, 1}, {59, 59, 1, 1, 1}, {100, 225, 2, 6, 2},
                 {321, 225, 9, 6, 4}, {321, 100, 9, 2, 2}};
    for (const Case& c : cases) {
        resetDrawList();
        Tiles t;
        queueWindowFrameFrom(Tiles::lookup, &t, 10, 20, c.w, c.h, 6, 0xFFFFFFFF, 0, 0);
        auto n = t.count();
        EXPECT_EQ(n["tiletop.tex"], c.top) << c.w << "x" << c.h;
        EXPECT_EQ(n["tilebot.tex"], c.top) << c.w << "x" << c.h;
        EXPECT_EQ(n["tileleft.tex"], c.left) << c.w << "x" << c.h;
        EXPECT_EQ(n["tilecenter.tex"], c.centre) << c.w << "x" << c.h;
        EXPECT_EQ(n["tiletopleft.tex"], 1);
    }
    resetDrawList();
    Tiles t;
    // With these arguments the frame queues no centre tiles; the erased top tile still leaves the
    // bottom edge at 5.
    t.images.erase("tiletop.tex"); // a missing tile leaves a gap, nothing else changes
    EXPECT_NE(queueWindowFrameFrom(Tiles::lookup, &t, 0, 0, 200, 100, 6, 0, 1, 0), nullptr);
    EXPECT_EQ(t.count()["tilebot.tex"], 5);
    EXPECT_EQ(t.count()["tilecenter.tex"], 0);
}

} // namespace
