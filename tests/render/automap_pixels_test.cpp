// The automap drawn by the started renderer (its own flat shader and pixel shaders) and read
// back: the revealed image where the layout puts it, turned with the heading, faded toward the
// rectangle's edges, black where unexplored, the hero arrow over its shadow, and icons at the
// alpha of their explored cells.
#include "tests/game/play_fixture.h"

#include "gfx/executor.h"
#include "render/view.h"
#include "render/renderer.h"
#include "tests/render/started_renderer.h"
#include "tests/support/lump_builder.h"
#include "tests/support/tex_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <ostream>
#include <vector>

namespace {

using rendertest::FramePixels;
using Colour = std::array<int, 3>;

// A 1024 x 1024 blended map image: the left half (map x below 512) red, the right half green.
constexpr int kMapSide = 1024;
std::vector<uint8_t> halvesImage() {
    testsupport::TexDesc desc;
    desc.width = desc.height = kMapSide;
    desc.flags = testsupport::kTexHasTexture | testsupport::kTex32Bit | testsupport::kTexBlended;
    desc.rgba.resize(size_t(kMapSide * kMapSide * 4));
    for (int y = 0; y < kMapSide; ++y)
        for (int x = 0; x < kMapSide; ++x) {
            uint8_t* t = &desc.rgba[size_t((y * kMapSide + x) * 4)];
            t[0] = x < kMapSide / 2 ? 255 : 0;
            t[1] = x < kMapSide / 2 ? 0 : 255;
            t[2] = 0;
            t[3] = 255;
        }
    return testsupport::buildTexImage(desc);
}

// Map texels times the map grey 0.4 (the map counts full as 1.0: the image is not doubled
// as sprites are), over black.
constexpr Colour kBlack = {0, 0, 0};
constexpr Colour kMapRed = {102, 0, 0};
constexpr Colour kMapGreen = {0, 102, 0};
constexpr Colour kArrow = {223, 250, 211}; // player 1's (0.875294, 0.978824, 0.828235)

struct Probe {
    int x, y; // 640-wide virtual screen (past 640 on the wide window's right margin)
    Colour expected;
    const char* what;
};

struct Case {
    const char* name;
    int32_t mode;
    Angle16 heading;
    std::vector<Probe> probes;
};

// The hero stands at the world origin, the map image's centre (map pixel (512, 512)); the ten
// leftmost cell columns (map x below 320) are unexplored, cell columns 20 to 23 (map x 640 to
// 767) explored at 64 (alpha 0.5), the rest at 128 (alpha 1). Vertices lie every 32 map
// pixels from the hero's point; their alphas interpolate between.
const Case kCases[] = {
    // Large map: scale 0.9 about (320, 220), rectangle 40..600 x 5..435, fade width 48.
    {"LargeMap",
     0,
     Angle16(0),
     {{300, 300, kMapRed, "left of the hero: map x 490"},
      {340, 300, kMapGreen, "right of the hero: map x 534"},
      {100, 220, kBlack, "unexplored cell column 8"},
      {160, 300, kMapRed, "explored cell column 10"},
      // Map x 689.8, between the vertex columns 672 and 704 of cells explored at 64: 64 / 128.
      {480, 300, {0, 51, 0}, "explored at 64: half transparent"},
      // Vertex columns at 579.2 (fade 20.8 / 48) and 608 (fade 0): alpha 0.429 at 579.5.
      {579, 300, {0, 44, 0}, "fading toward the right edge"},
      {610, 300, kBlack, "past the right edge"},
      // Vertex rows at 393.6 (fade 0.8625) and 422.4 (0.2625): alpha 0.490 at 411.5.
      {340, 411, {0, 50, 0}, "fading toward the bottom edge"},
      {320, 222, kArrow, "player 1's arrow, pointing up from (320, 220)"},
      {322, 227, {0, 20, 0}, "its shadow (black at 0.8) two units down and right"}}},
    // Heading a quarter turn: map x grows up the screen (screen y = 220 - 0.9 dx).
    {"TurnedMap",
     0,
     Angle16(0x4000),
     {{320, 190, kMapGreen, "above the hero: map x 545"},
      {340, 250, kMapRed, "below the hero: map x 479"},
      {300, 430, kBlack, "unexplored cell columns below"}}},
    // Small map on the 854-wide window: scale 0.6 about (520, 100) moved right by 107,
    // rectangle 400..640 x 0..200 before the move, fade width 24.
    {"SmallMapOnTheWideScreen",
     1,
     Angle16(0),
     {{657, 100, kMapGreen, "right of the hero: map x 562"},
      {597, 100, kMapRed, "left of the hero: map x 462"},
      {477, 100, kBlack, "left of the small rectangle"},
      {627, 102, kArrow, "player 1's arrow at (627, 100)"}}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class AutomapPixels : public PlayTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // One virtual unit per pixel, the 640 screen 107 from the left.
        ASSERT_TRUE(rendererWindow.open(install->install(), 854, 480));
        ASSERT_TRUE(initRenderer());
    }
    void TearDown() override {
        unloadWorld(); // its texture goes while the device runs
        rendererWindow.close();
        PlayTest::TearDown();
    }
    rendertest::RendererWindow rendererWindow;
};

TEST_P(AutomapPixels, TheMapLandsWhereTheLayoutPutsIt) {
    const Case& c = GetParam();
    world.addTile(testsupport::flatTile(-512, -512, 512, 512, 0));
    world.automap(halvesImage(), true);
    ASSERT_TRUE(loadWorld());
    automapMode = c.mode;
    initAutomap(0);
    ASSERT_EQ(mapCentre.x, 0.0f);
    ASSERT_EQ(mapCentre.y, 0.0f);
    std::memset(exploredMap, 128, sizeof exploredMap);
    for (int r = 0; r < kExploredMapSide; ++r)
        for (int col = 0; col < 24; ++col)
            if (col < 10) exploredMap[r * kExploredMapSide + col] = 0;
            else if (col >= 20) exploredMap[r * kExploredMapSide + col] = 64;
    Player& h = hero(0, v3(0, 0, 0));
    h.heading = 0x3FFF; // with heading 0 the arrow points up the screen
    setCamera(v3(0, 0, 0), c.heading, Angle16(10000), nullptr);

    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    drawAutomap();
    FramePixels f;
    for (const Probe& p : c.probes) f.points.push_back({p.x, p.y});
    rendertest::readBack(f);
    for (size_t i = 0; i < c.probes.size(); ++i)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(f.rgba[i][size_t(ch)], c.probes[i].expected[size_t(ch)], 3)
                << c.probes[i].what << " (" << c.probes[i].x << ", " << c.probes[i].y
                << ") channel " << ch << " of " << int(f.rgba[i][0]) << ", "
                << int(f.rgba[i][1]) << ", " << int(f.rgba[i][2]);
}

// Icons: a quad of "mapicons.lmp"'s texture around the icon's place, its colour 0.8 of the
// texel doubled as sprites are, its alpha min(128, explored) x edge fade / 256 (doubled too:
// an icon in a cell explored to 128 or more is opaque, at 64 half transparent).
class AutomapIconPixels : public AutomapPixels {
protected:
    void TearDown() override {
        unloadAllLumps(); // the icons' lump and its texture go while the renderer's heap runs
        AutomapPixels::TearDown();
    }
};

TEST_F(AutomapIconPixels, AnIconIsDrawnAtTheAlphaOfItsExploredCell) {
    testsupport::LumpBuilder icons;
    icons.add("crystal.tex", testsupport::solidTexImage(16, 16, 0xFF193264u)); // (100, 50, 25)
    writeLump("mapicons.lmp", icons);
    // A clear map image, so that only the icons draw.
    testsupport::TexDesc clear;
    clear.width = clear.height = kMapSide;
    clear.flags = testsupport::kTexHasTexture | testsupport::kTex32Bit | testsupport::kTexBlended;
    clear.rgba.assign(size_t(kMapSide * kMapSide * 4), 0);
    world.addTile(testsupport::flatTile(-512, -512, 512, 512, 0));
    world.automap(testsupport::buildTexImage(clear), true);
    ASSERT_TRUE(loadWorld());
    automapMode = 0;
    initAutomap(0);
    hero(0, v3(0, 0, 0)).heading = 0x3FFF;
    setCamera(v3(0, 0, 0), Angle16(0), Angle16(10000), nullptr);
    // West of the hero: map x 392 (cell column 12, explored past the cap); east: map x 632
    // (column 19, explored to 64); north: map y 392 (row 12, unexplored).
    const Vec3 west = v3(-1000, 0, 0), east = v3(1000, 0, 0), north = v3(0, 1000, 0);
    addMapIcon(&west, 1, "crystal", nullptr, nullptr, nullptr, nullptr);
    addMapIcon(&east, 1, "crystal", nullptr, nullptr, nullptr, nullptr);
    addMapIcon(&north, 1, "crystal", nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(mapIconCount, 3);
    ASSERT_NE(mapIcons[0].texture, nullptr);
    for (int r = 0; r < kExploredMapSide; ++r) {
        exploredMap[r * kExploredMapSide + 12] = 255;
        exploredMap[r * kExploredMapSide + 19] = 64;
    }

    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    drawAutomap();
    // Large map, scale 0.9: the icons 108 pixels from the hero's (320, 220), half size 12.
    const Probe probes[] = {
        {212, 220, {160, 80, 40}, "the west icon: texel x 0.8 doubled, opaque"},
        {206, 214, {160, 80, 40}, "inside its quad"},
        {212, 236, kBlack, "below its quad"},
        {428, 220, {80, 40, 20}, "the east icon, explored to 64: half transparent"},
        {320, 112, kBlack, "the north icon, unexplored: not drawn"},
    };
    FramePixels f;
    for (const Probe& p : probes) f.points.push_back({p.x, p.y});
    rendertest::readBack(f);
    for (size_t i = 0; i < std::size(probes); ++i)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(f.rgba[i][size_t(ch)], probes[i].expected[size_t(ch)], 4)
                << probes[i].what << " (" << probes[i].x << ", " << probes[i].y << ") channel " << ch << " of "
                << int(f.rgba[i][0]) << ", " << int(f.rgba[i][1]) << ", " << int(f.rgba[i][2]);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AutomapPixels, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
