// The sample installation's pictures of the hero changer and the item panels, through the real
// drawing path on the started renderer and read back: the changer's slot shows its class's
// portrait (a figure in the class's colours, each class its own), and each tab strip of the
// item panels shows six tab icons, each its own, its own tab raised.
#include "engine/lumps/lump_manager.h"
#include "frontend/hero_import.h"
#include "frontend/hero_import_draw.h"
#include "gfx/device.h"
#include "gfx/gl.h"
#include "gfx/render_thread.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/render/started_renderer.h"
#include "tests/support/files.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/hud_pictures.h"
#include "tests/support/png_builder.h"
#include "tests/support/sample_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace frontendtest {
namespace {

constexpr int kWidth = 640, kHeight = 480; // a pixel per virtual unit

using Rgb = std::array<int, 3>;
using rendertest::WholeFrame;
WholeFrame readFrame() { return rendertest::readWholeFrame(); }

// Kept for a person to look at, under the test artefacts ("sample-pictures/<name>.png").
void keepPicture(const WholeFrame& frame, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(KRUX_TEST_ARTEFACTS) / "sample-pictures";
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
    testsupport::writeFile(folder / (name + ".png"), testsupport::buildPng(png));
}

// The pixels of a virtual rectangle, row by row.
std::vector<Rgb> block(const WholeFrame& f, int x0, int y0, int x1, int y1) {
    std::vector<Rgb> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(f.at(x, y));
    return out;
}
int differing(const std::vector<Rgb>& a, const std::vector<Rgb>& b, int by) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += std::abs(a[i][0] - b[i][0]) + std::abs(a[i][1] - b[i][1]) + std::abs(a[i][2] - b[i][2]) > by;
    return n;
}
// Colours told apart at 32 levels a channel.
size_t colours(const std::vector<Rgb>& pixels) {
    std::set<int> seen;
    for (const Rgb& p : pixels) seen.insert((p[0] / 8) << 10 | (p[1] / 8) << 5 | p[2] / 8);
    return seen.size();
}
// Pixels near a colour (red in the low byte) as a 0x80 tint draws it, at its value (times a
// picture's own dimming).
int near(const std::vector<Rgb>& pixels, uint32_t rgba, int tolerance, double dimmed = 1.0) {
    int n = 0;
    for (const Rgb& p : pixels) {
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d += std::abs(p[size_t(k)] - int(((rgba >> (8 * k)) & 0xFF) * dimmed));
        n += d <= tolerance;
    }
    return n;
}

class SamplePicturePixels : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        testsupport::LumpBuilder hud, inventory, fonts;
        testsupport::addHudTextures(hud, true);
        testsupport::addInventoryTextures(inventory, true);
        testsupport::addLetteredSampleFonts(fonts);
        install->writeLump("hud.lmp", hud);
        install->writeLump("inventry.lmp", inventory);
        install->writeLump("font.lmp", fonts);
        unloadAllLumps();
        ASSERT_TRUE(rendererWindow.open(install->install(), kWidth, kHeight));
        ASSERT_TRUE(initRenderer());
        loadSampleTexts();
    }
    void TearDown() override {
        partyChanger = PartyChanger{};
        resetDrawList();
        unloadAllLumps();
        rendererWindow.close();
        FrontEndTest::TearDown();
    }
    rendertest::RendererWindow rendererWindow;
};

TEST_F(SamplePicturePixels, TheHeroChangersSlotShowsItsClasssPortrait) {
    // The first slot's picture: the panel at (184, 161), its picture 8 and 6 units in.
    constexpr int x0 = 184 + 8, y0 = 161 + 6;
    std::vector<std::vector<Rgb>> portraits;
    for (int heroClass = 0; heroClass < 4; ++heroClass) {
        SCOPED_TRACE("class " + std::to_string(heroClass));
        partyChanger = PartyChanger{};
        partyChanger.status[0] = kSlotPresent;
        partyChanger.heroClass[0] = heroClass;
        partyChanger.heroClass[1] = -1;
        partyChanger.highlighted = 1;
        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
        newDrawFrame();
        drawPartyChanger(kImportParty);
        resetClipRect();
        drawBuckets(0, kDrawBuckets - 1);
        const WholeFrame frame = readFrame();
        ASSERT_GT(frame.width, 0);
        keepPicture(frame, "hero-changer-class" + std::to_string(heroClass));
        const std::vector<Rgb> picture = block(frame, x0 + 4, y0 + 4, x0 + testsupport::kPortraitSize - 4,
                                               y0 + testsupport::kPortraitSize - 4);
        // A figure, not a plain square (the panel's centre lies over it, a little translucent).
        EXPECT_GE(colours(picture), 5u) << "the portrait is a plain square";
        for (size_t other = 0; other < portraits.size(); ++other)
            EXPECT_GT(differing(picture, portraits[other], 30), 1000) << "looks like class " << other;
        portraits.push_back(picture);
    }
}

TEST_F(SamplePicturePixels, EachTabStripShowsSixDistinctTabIconsWithItsTabRaised) {
    const char* tabs[] = {"tabweapon.tex", "tabarmor.tex", "tabmagic.tex", "tabstats.tex", "tabquests.tex", "tababilities.tex"};
    // The panel draws the strip across its top at (0, 51) in grey 0x80.
    constexpr int kStripY = 51;
    for (int raised = 0; raised < testsupport::kPanelTabs; ++raised) {
        SCOPED_TRACE(tabs[raised]);
        const uint8_t* strip = requireLumpEntry("inventry.lmp", tabs[raised]);
        ASSERT_NE(strip, nullptr);
        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
        newDrawFrame();
        queueSprite(strip, 0, kStripY, 4, 1, 0x80808080u);
        resetClipRect();
        drawBuckets(0, kDrawBuckets - 1);
        const WholeFrame frame = readFrame();
        ASSERT_GT(frame.width, 0);
        keepPicture(frame, std::string(tabs[raised]).substr(0, std::string(tabs[raised]).size() - 4));
        const int half = testsupport::kTabIconSize / 2;
        std::vector<std::vector<Rgb>> icons;
        for (int tab = 0; tab < testsupport::kPanelTabs; ++tab) {
            const int cx = testsupport::tabIconCentreX(tab), cy = kStripY + testsupport::kTabIconCentreY;
            icons.push_back(block(frame, cx - half, cy - half, cx + half, cy + half));
            const std::vector<Rgb> around = block(frame, cx - half, kStripY + 3, cx + half, kStripY + 5);
            // An icon on the cell: its colour, not the strip's.
            const uint32_t colour = testsupport::tabIconColour(tab);
            // The other tabs' icons are a little dimmer.
            EXPECT_GT(near(icons.back(), colour, 24, tab == raised ? 1.0 : 0.75), 40)
                << "tab " << tab << " shows no icon in its colour";
            EXPECT_EQ(near(around, colour, 24), 0) << "tab " << tab << "'s icon spills over its cell";
        }
        for (int a = 0; a < testsupport::kPanelTabs; ++a)
            for (int b = a + 1; b < testsupport::kPanelTabs; ++b)
                EXPECT_GT(differing(icons[size_t(a)], icons[size_t(b)], 60), 120) << "tabs " << a << " and " << b << " look alike";
        // The raised tab's cell is lighter than the others'.
        const Rgb raisedCell = frame.at(testsupport::tabCellLeft(raised) + 3, kStripY + 4);
        const Rgb otherCell = frame.at(testsupport::tabCellLeft((raised + 1) % testsupport::kPanelTabs) + 3, kStripY + 4);
        EXPECT_GT(raisedCell[0] + raisedCell[1] + raisedCell[2], otherCell[0] + otherCell[1] + otherCell[2] + 30)
            << "the tab's own cell is not raised";
    }
}

} // namespace
} // namespace frontendtest
