// The pad's button glyphs as the sample installation's fonts draw them, through the real text
// path on the started renderer and read back: every glyph code of the game's button tables
// shows a picture of its own (the face buttons each in its colour, not the punctuation that
// shares its code), and the controller screen, which forces glyph prompts, shows the buttons
// of its prompt and of its rows on its pad picture. The screen's picture is kept under the test
// artefacts ("controller-screen/controller-screen.png").
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "frontend/key_prompts.h"
#include "gfx/device.h"
#include "gfx/gl.h"
#include "gfx/render_thread.h"
#include "input/menu_buttons.h"
#include "play/front_end_state.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/render/started_renderer.h"
#include "tests/support/files.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/png_builder.h"
#include "tests/support/sample_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace frontendtest {
namespace {

constexpr int kWidth = 640, kHeight = 480; // a pixel per virtual unit

using rendertest::WholeFrame;
WholeFrame readFrame() { return rendertest::readWholeFrame(); }

// A channel standing out of the other two: how a face button's colour reads under any grey.
using Rgb = std::array<int, 3>;
bool green(const Rgb& p) { return p[1] > p[0] + 40 && p[1] > p[2] + 40; }
bool red(const Rgb& p) { return p[0] > p[1] + 40 && p[0] > p[2] + 40; }
bool blue(const Rgb& p) { return p[2] > p[0] + 40 && p[2] > p[1] + 30; }
bool yellow(const Rgb& p) { return p[0] > p[2] + 60 && p[1] > p[2] + 60; }

// The face buttons by their pad masks: A (accept) green, B red, X blue, Y yellow.
struct FaceButton {
    uint32_t mask;
    const char* name;
    bool (*colour)(const Rgb&);
};
constexpr FaceButton kFaceButtons[] = {{8, "A", green}, {2, "B", red}, {1, "X", blue}, {4, "Y", yellow}};

char16_t glyphOfMask(uint32_t mask) {
    for (const PadButtonGlyph& b : PadButtonGlyphTable)
        if (uint32_t(b.mask) == mask) return b.glyph;
    return 0;
}

// Every glyph code of the game's button tables, once.
std::vector<char16_t> buttonGlyphCodes() {
    std::vector<char16_t> codes;
    auto add = [&](char16_t c) {
        for (char16_t k : codes)
            if (k == c) return;
        codes.push_back(c);
    };
    for (const ButtonGlyph& g : ButtonGlyphTable) add(g.glyph);
    for (const PadButtonGlyph& g : PadButtonGlyphTable) add(g.glyph);
    return codes;
}

// Two codes of the glyph table that stand for the same action may share a picture.
bool sameAction(char16_t a, char16_t b) {
    int32_t actionA = -1, actionB = -1;
    for (const ButtonGlyph& g : ButtonGlyphTable) {
        if (g.glyph == a) actionA = g.action;
        if (g.glyph == b) actionB = g.action;
    }
    return actionA >= 0 && actionA == actionB;
}

std::string hex(char16_t c) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", unsigned(c));
    return text;
}

class ButtonGlyphPixels : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // The sample installation's fonts and front-end pictures.
        testsupport::LumpBuilder frontEnd, fonts;
        testsupport::addFrontEndMenuTextures(frontEnd, true);
        testsupport::addLetteredSampleFonts(fonts);
        install->writeLump("frontend.lmp", frontEnd);
        install->writeLump("font.lmp", fonts);
        // Started before the lumps are loaded again, so that they live in its block heap.
        unloadAllLumps();
        ASSERT_TRUE(rendererWindow.open(install->install(), kWidth, kHeight));
        ASSERT_TRUE(initRenderer());
        loadSampleTexts();
        resetControllerConfig();
        // The glyphs as a pad player sees them (the keyboard would write key names instead).
        forcePadPrompts = 1;
    }
    void TearDown() override {
        resetControllerConfig();
        frontEndActive = 0;
        forcePadPrompts = forceKeyPrompts = 0;
        resetDrawList();
        unloadAllLumps(); // the lumps leave the renderer's block heap before it goes
        rendererWindow.close();
        FrontEndTest::TearDown();
    }

    rendertest::RendererWindow rendererWindow;
};

// The block of virtual units around a glyph drawn with its pen at (x, y).
constexpr int kBlockLeft = -6, kBlockTop = -16, kBlockWidth = 44, kBlockHeight = 46;
std::vector<Rgb> glyphBlock(const WholeFrame& f, int x, int y) {
    std::vector<Rgb> out;
    for (int dy = 0; dy < kBlockHeight; ++dy)
        for (int dx = 0; dx < kBlockWidth; ++dx) out.push_back(f.at(x + kBlockLeft + dx, y + kBlockTop + dy));
    return out;
}
int differing(const std::vector<Rgb>& a, const std::vector<Rgb>& b, int by) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += std::abs(a[i][0] - b[i][0]) + std::abs(a[i][1] - b[i][1]) + std::abs(a[i][2] - b[i][2]) > by;
    return n;
}
int counted(const std::vector<Rgb>& block, bool (*test)(const Rgb&)) {
    int n = 0;
    for (const Rgb& p : block) n += test(p);
    return n;
}

TEST_F(ButtonGlyphPixels, EveryButtonGlyphOfTheSampleFontsIsAPictureOfItsOwnButton) {
    const std::vector<char16_t> codes = buttonGlyphCodes();
    ASSERT_EQ(codes.size(), 18u); // 0x7B to 0x8A and the two further codes
    const struct {
        const char* lump;
        const char* font;
    } fonts[] = {{"frontend.lmp", "gamefontsmall.fnt"}, {"frontend.lmp", "bigfont.fnt"}, {"font.lmp", "gamefonta.fnt"},
                 {"font.lmp", "gamefontmed.fnt"},       {"font.lmp", "gamefontsmall.fnt"}};
    constexpr uint32_t kGrey = 0xFF808080u;
    const Rgb background = {0x80, 0x80, 0x80};
    for (const auto& named : fonts) {
        SCOPED_TRACE(std::string(named.lump) + " " + named.font);
        const uint8_t* font = requireLumpEntry(named.lump, named.font);
        ASSERT_NE(font, nullptr);
        clearTarget(0, nullptr, 0xF0, kGrey, 1.0f);
        // Six a row, at full intensity.
        auto pen = [](size_t i) { return std::array<int, 2>{40 + int(i % 6) * 100, 60 + int(i / 6) * 120}; };
        beginTextDraw(font, 0x80808080u, 0);
        // After a space, as in a text: a text that starts with 0xF800 or above counts as glyph
        // codes already.
        for (size_t i = 0; i < codes.size(); ++i) {
            const char16_t text[3] = {u' ', codes[i], 0};
            drawText16(pen(i)[0], pen(i)[1], text, 2);
        }
        endTextDraw();
        const WholeFrame frame = readFrame();
        ASSERT_GT(frame.width, 0);
        std::vector<std::vector<Rgb>> blocks;
        for (size_t i = 0; i < codes.size(); ++i) blocks.push_back(glyphBlock(frame, pen(i)[0], pen(i)[1]));
        const std::vector<Rgb> blank(blocks[0].size(), background);

        for (size_t i = 0; i < codes.size(); ++i) {
            // A picture, not a thin mark: a button of the letters' height at least.
            EXPECT_GT(differing(blocks[i], blank, 40), 60) << hex(codes[i]) << " draws little or nothing";
            for (size_t j = i + 1; j < codes.size(); ++j) {
                const int apart = differing(blocks[i], blocks[j], 60);
                if (sameAction(codes[i], codes[j]))
                    EXPECT_LE(apart, 2) << hex(codes[i]) << " and " << hex(codes[j]) << " name one button";
                else
                    EXPECT_GE(apart, 5) << hex(codes[i]) << " and " << hex(codes[j]) << " look alike";
            }
        }
        // The face buttons in their colours: no punctuation mark ("{", "|", "}", "~") has any.
        for (const FaceButton& face : kFaceButtons) {
            const char16_t code = glyphOfMask(face.mask);
            size_t i = 0;
            while (i < codes.size() && codes[i] != code) ++i;
            ASSERT_LT(i, codes.size());
            EXPECT_GT(counted(blocks[i], face.colour), 25) << face.name << " (" << hex(code) << ") is not in its colour";
            for (const FaceButton& other : kFaceButtons) {
                if (other.mask == face.mask) continue;
                EXPECT_EQ(counted(blocks[i], other.colour), 0) << face.name << " shows the colour of " << other.name;
            }
        }
    }
}

TEST_F(ButtonGlyphPixels, TheControllerScreenShowsItsPromptsButtonsOnThePad) {
    frontEndActive = 1;
    startControllerConfig(0);
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    newDrawFrame();
    runPadConfigScreen();
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);
    const WholeFrame frame = readFrame();
    ASSERT_GT(frame.width, 0);

    // Kept for a person to look at.
    const std::filesystem::path folder = std::filesystem::path(KRUX_TEST_ARTEFACTS) / "controller-screen";
    std::filesystem::create_directories(folder);
    testsupport::PngDesc png;
    png.width = uint32_t(frame.width);
    png.height = uint32_t(frame.height);
    png.colourType = 2;
    for (int y = frame.height - 1; y >= 0; --y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
            png.samples.insert(png.samples.end(), {p[0], p[1], p[2]});
        }
    testsupport::writeFile(folder / "controller-screen.png", testsupport::buildPng(png));

    // The prompt "<accept> Change  <defaults> Defaults  <back> Exit" at y 448: A, X and B, in
    // that order from the left, each in its colour.
    const struct {
        const char* name;
        bool (*colour)(const Rgb&);
    } prompt[] = {{"A", green}, {"X", blue}, {"B", red}};
    int previousMiddle = -1;
    for (const auto& button : prompt) {
        int n = 0, sumX = 0;
        for (int y = 436; y < 468; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (button.colour(frame.at(x, y))) ++n, sumX += x;
        ASSERT_GT(n, 15) << "the prompt shows no " << button.name << " button";
        const int middle = sumX / n;
        EXPECT_GT(middle, previousMiddle) << button.name << " is out of the prompt's order";
        previousMiddle = middle;
    }

    // Row 0 (attack, on A by default): its glyph in the list at x 430 and at its label point
    // on the pad, both green.
    const PadButtonGlyph& a = PadButtonGlyphTable[padButtonGlyphIndex(8)];
    auto greenAround = [&](int cx, int top) {
        int n = 0;
        for (int y = top - 6; y < top + 18; ++y)
            for (int x = cx - 10; x < cx + 10; ++x) n += green(frame.at(x, y));
        return n;
    };
    EXPECT_GT(greenAround(430, 100), 10) << "row 0's glyph";
    EXPECT_GT(greenAround(a.x, a.y), 10) << "the A glyph at its label point";

    // The pad itself: its face buttons in their colours, left of their label points.
    for (const FaceButton& face : kFaceButtons) {
        const PadButtonGlyph& b = PadButtonGlyphTable[padButtonGlyphIndex(int32_t(face.mask))];
        int n = 0;
        for (int y = 120; y < 215; ++y)
            for (int x = 200; x < b.x - 20; ++x) n += face.colour(frame.at(x, y));
        EXPECT_GT(n, 100) << "the pad's " << face.name << " button";
    }
}

} // namespace
} // namespace frontendtest
