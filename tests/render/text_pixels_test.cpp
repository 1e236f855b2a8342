// Immediate text drawn on the started renderer and read back: each glyph's texels land on
// the quad its font describes (texel rectangle / 3 in virtual units, moved down by its
// vertical offset / 3, after the kerning), blended over the cleared target; a clip
// rectangle cuts a glyph and is gone after the batch.
#include "engine/font/font_format.h"
#include "engine/font/text.h"
#include "gfx/executor.h"
#include "kot/system/bytes.h"
#include "gfx/gl_device.h"
#include "gfx/render_states.h"
#include "gfx/render_thread.h"
#include "render/draw2d.h"
#include "render/renderer.h"
#include "render/tex_image.h"
#include "render/texture_cache.h"
#include "tests/render/started_renderer.h"
#include "tests/support/font_builder.h"
#include "tests/support/tex_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <cmath>
#include <vector>

namespace {

using rendertest::FramePixels;
using Colour = std::array<int, 3>;

// The font's two glyphs as texel rectangles of a 64 x 32 image, as 32-bit texels or as
// indexes into a palette.
// 'A': texels (0, 0)-(30, 30), opaque red, no vertical offset, advance 45 (15 units).
// 'B': texels (32, 0)-(62, 30), green; its left 15 texel columns half transparent (alpha
//      128), the rest opaque; vertical offset 24 (8 units); after 'A' kerned by -6 (-2 units).
// Texels outside both rectangles are fully transparent.
constexpr int kTexW = 64, kTexH = 32;
constexpr int kHalfColumns = 15;

std::vector<uint8_t> glyphImage(bool paletted) {
    // Index 0 transparent, 1 red, 2 half-transparent green, 3 green. Pure colours come through
    // the palette's colour boost unchanged.
    const uint8_t colours[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 255, 0, 255}};
    testsupport::TexDesc desc;
    desc.width = kTexW;
    desc.height = kTexH;
    std::vector<uint8_t> indexes(size_t(kTexW * kTexH), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < kTexW; ++x) {
            uint8_t& i = indexes[size_t(y * kTexW + x)];
            if (x < 30) i = 1;
            else if (x >= 32 && x < 62) i = x < 32 + kHalfColumns ? 2 : 3;
        }
    if (paletted) {
        desc.flags = testsupport::kTexHasTexture;
        desc.palette.assign(1024, 0);
        for (int i = 0; i < 4; ++i) std::copy(colours[i], colours[i] + 4, desc.palette.begin() + 4 * i);
        desc.indexes = indexes;
    } else {
        for (uint8_t i : indexes) desc.rgba.insert(desc.rgba.end(), colours[i], colours[i] + 4);
    }
    return testsupport::buildTexImage(desc);
}

std::vector<uint8_t> glyphFont(bool paletted) {
    testsupport::FontBuilder b;
    b.glyph({' ', 0, 0, 0, 0, 0, 30, {}});
    const int16_t a = b.glyph({'A', 0, 30, 0, 30, 0, 45, {}});
    const int16_t bee = b.glyph({'B', 32, 62, 0, 30, 24, 30, {}});
    b.mapCharacters().kerning(a, bee, -6).texture(glyphImage(paletted));
    return b.build();
}

// The device's render states 59 and 64, read on the render thread.
struct TextStates {
    uint32_t blend = 0xFFFFFFFFu, depthWrite = 0xFFFFFFFFu;
};
void readStates(void* data) {
    auto* s = static_cast<TextStates*>(data);
    s->blend = gDevice->renderStateShadow[kRsBlendEnable];
    s->depthWrite = gDevice->renderStateShadow[kRsDepthWrite];
}

constexpr uint32_t kGrey = 0xFF808080u;
// Text colour 0x80 is full intensity: the glyph texels as they are.
constexpr uint32_t kFullIntensity = 0x80808080u;
constexpr Colour kBackground = {0x80, 0x80, 0x80};
constexpr Colour kRed = {255, 0, 0};
constexpr Colour kGreen = {0, 255, 0};

// Source-alpha blending of a texel over the cleared grey.
Colour blended(const Colour& texel, int alpha) {
    Colour out{};
    const float a = float(alpha) / 255.0f;
    for (int c = 0; c < 3; ++c) out[size_t(c)] = int(std::lround(texel[size_t(c)] * a + kBackground[size_t(c)] * (1 - a)));
    return out;
}

struct Probe {
    int x, y;
    Colour expected;
    const char* what;
};

class TextPixels : public rendertest::StartedRenderer {
protected:
    void SetUp() override {
        windowSize[0] = 854; // one virtual unit per pixel, the 640 screen 107 from the left
        windowSize[1] = 480;
        StartedRenderer::SetUp();
        ASSERT_TRUE(initRenderer());
        fontBytes = glyphFont(paletted);
        ASSERT_TRUE(fixUpFont(fontBytes.data(), int32_t(fontBytes.size())));
        texture = const_cast<uint8_t*>(fontTexture(fontBytes.data()));
        const int32_t left = int32_t(fontBytes.data() + fontBytes.size() - texture);
        fixUpTexture(texture, left);
        ASSERT_NE(texFlags(texture) & kTexHasTexture, 0); // the device took it
    }
    void TearDown() override {
        if (texture) releaseTexture(texture);
        StartedRenderer::TearDown();
    }

    // Reads the probes and the two states from the frame drawn so far, then ends the frame.
    FramePixels read(const std::vector<Probe>& probes, TextStates* states = nullptr) {
        if (states) runOnRenderThread(0, readStates, states);
        FramePixels f;
        for (const Probe& p : probes) f.points.push_back({p.x, p.y});
        rendertest::readBack(f);
        return f;
    }
    void expectProbes(const std::vector<Probe>& probes, const FramePixels& f) {
        for (size_t i = 0; i < probes.size(); ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(f.rgba[i][size_t(c)], probes[i].expected[size_t(c)], 2)
                    << probes[i].what << " (" << probes[i].x << ", " << probes[i].y << ") channel " << c;
    }

    // The probes, and the end of the text draw left blending off and depth writes on.
    void expectProbesAfterTextClosed(const std::vector<Probe>& probes) {
        TextStates states;
        expectProbes(probes, read(probes, &states));
        EXPECT_EQ(states.blend, 0u);
        EXPECT_EQ(states.depthWrite, 1u);
    }

    bool paletted = false;
    std::vector<uint8_t> fontBytes;
    uint8_t* texture = nullptr;
};

// The corners with the font's texture as 32-bit texels and as palette indexes (the palette
// goes on stage 0 beside the texture).
class TextPixelsByDepth : public TextPixels, public ::testing::WithParamInterface<bool> {
protected:
    TextPixelsByDepth() { paletted = GetParam(); }
};

TEST_P(TextPixelsByDepth, GlyphTexelsLandOnTheirCornersBlended) {
    clearTarget(0, nullptr, 0xF0, kGrey, 1.0f);
    beginTextDraw(fontBytes.data(), kFullIntensity, 0);
    drawText8(100, 100, "AB");
    endTextDraw();
    EXPECT_EQ(textQuadCount(), 2);

    // 'A' covers x 100..110, y 100..110 (30 texels / 3). 'B' starts at 100 + 15 - 2 = 113,
    // 10 wide; its top is 100 + 24 / 3 = 108, 10 high; its half-alpha part is x 113..118.
    // A probe (x, y) reads the pixel covering [x, x + 1) x [y, y + 1).
    const Colour half = blended(kGreen, 128);
    const std::vector<Probe> probes = {
        {100, 100, kRed, "A top-left"},
        {99, 100, kBackground, "left of A"},
        {100, 99, kBackground, "above A"},
        {109, 109, kRed, "A bottom-right"},
        {110, 104, kBackground, "right of A"},
        {104, 110, kBackground, "below A"},
        {113, 108, half, "B top-left (half alpha)"},
        {112, 112, kBackground, "left of B"},
        {115, 107, kBackground, "above B (vertical offset)"},
        {122, 117, kGreen, "B bottom-right"},
        {123, 112, kBackground, "right of B"},
        {120, 118, kBackground, "below B"},
        {117, 112, half, "last half-alpha column"},
        {118, 112, kGreen, "first opaque column"},
    };
    expectProbesAfterTextClosed(probes);
}

TEST_F(TextPixels, AClipCutsTheBatchAndIsGoneAfterIt) {
    clearTarget(0, nullptr, 0xF0, kGrey, 1.0f);
    // The clip is in 640-wide screen units, moved with the centred virtual screen.
    beginTextDraw(fontBytes.data(), kFullIntensity, 0);
    setTextClipRect(0, 0, 105, 480);
    drawText8(100, 200, "A");
    endTextDraw();
    beginTextDraw(fontBytes.data(), kFullIntensity, 1);
    drawText8(100, 300, "A");
    endTextDraw();
    const std::vector<Probe> probes = {
        {104, 200, kRed, "inside the clip"},
        {105, 200, kBackground, "cut by the clip"},
        {109, 300, kRed, "next batch, clip reset"},
    };
    expectProbesAfterTextClosed(probes);
}

INSTANTIATE_TEST_SUITE_P(Textures, TextPixelsByDepth, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Paletted" : "ThirtyTwoBit");
                         });

// The quads lie at depth 400 (of 16776960): a depth buffer cleared a little nearer hides
// the text, one cleared a little farther lets it through.
TEST_F(TextPixels, GlyphsLieAtDepthFourHundred) {
    struct Case {
        float clearDepth;
        Colour expected;
    } cases[] = {{300.0f / 16776960.0f, kBackground}, {500.0f / 16776960.0f, kRed}};
    for (const Case& c : cases) {
        clearTarget(0, nullptr, 0xF1, kGrey, c.clearDepth);
        beginTextDraw(fontBytes.data(), kFullIntensity, 0);
        drawText8(100, 100, "A");
        endTextDraw();
        const std::vector<Probe> probes = {{105, 105, c.expected, "middle of A"}};
        expectProbes(probes, read(probes));
    }
}

// A text in the gold counters' colour (0xE4, 0x80, 0x40, 0x80) on a white glyph shows orange:
// doubled (0x80 is full) to (1.788, 1.004, 0.502), then scaled down by its largest channel,
// about (255, 143, 72), not clamped per channel to a pale (255, 255, 128).
TEST_F(TextPixels, AGoldTextOnAWhiteGlyphKeepsItsHue) {
    testsupport::TexDesc white;
    white.width = white.height = 32;
    white.rgba.assign(32 * 32 * 4, 0xFF);
    testsupport::FontBuilder b;
    b.glyph({' ', 0, 0, 0, 0, 0, 30, {}});
    b.glyph({'W', 0, 30, 0, 30, 0, 45, {}});
    b.mapCharacters().texture(testsupport::buildTexImage(white));
    std::vector<uint8_t> whiteFont = b.build();
    ASSERT_TRUE(fixUpFont(whiteFont.data(), int32_t(whiteFont.size())));
    auto* glyphs = const_cast<uint8_t*>(fontTexture(whiteFont.data()));
    fixUpTexture(glyphs, int32_t(whiteFont.data() + whiteFont.size() - glyphs));
    ASSERT_NE(texFlags(glyphs) & kTexHasTexture, 0);

    clearTarget(0, nullptr, 0xF0, kGrey, 1.0f);
    beginTextDraw(whiteFont.data(), 0x804080E4u, 0);
    drawText8(100, 100, "W");
    setTextColour(0x801E6464u); // the info band's yellow: within range, twice its bytes
    drawText8(100, 200, "W");
    endTextDraw();
    const std::vector<Probe> probes = {
        {105, 105, {255, 143, 72}, "gold text"},
        {105, 205, {200, 200, 60}, "yellow text"},
    };
    expectProbes(probes, read(probes));
    releaseTexture(glyphs);
}

} // namespace
