// A shop frame drawn by the started renderer and read back: the marble backdrop behind the
// first player's panel, the selection bar whose alpha cycles every 64 frames, and the keeper's
// half with the sample installation's back room and the shop's sign.
#include "engine/lumps/lump_manager.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/virtual_controls.h"
#include "play/play_state.h"
#include "player/inventory.h"
#include "frontend/item_panel.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "frontend/shop.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "tests/render/started_renderer.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/lump_builder.h"
#include "tests/support/shop_lumps.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using rendertest::FramePixels;

class ShopPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(16 << 20, 7600);
        testsupport::LumpBuilder inventory, fonts;
        testsupport::addInventoryTextures(inventory);
        testsupport::addSampleFonts(fonts);
        install->writeLump("inventry.lmp", inventory);
        install->writeLump("font.lmp", fonts);
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        applyTweakDefaults(builtInTweakDefaults);
        VirtualControls::s_pInstance = nullptr;
        std::memset(playerRecords, 0, sizeof playerRecords);
        std::memset(shopPanels, 0, sizeof shopPanels);
        playerCount = 1;
        computeItemTypeValues();
        std::snprintf(currentLevelName, sizeof currentLevelName, "tavern");
    }
    void TearDown() override {
        if (shopRunning) closeShop();
        freeLumpsDownTo(kLumpLevelPermanent);
        rendererWindow.close();
        install.reset();
        currentLevelName[0] = 0;
    }
    // One shop frame at a frame count, read back at the points.
    FramePixels frameAt(int32_t count, std::vector<std::array<int32_t, 2>> points) {
        frameCounter.store(count);
        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
        resetDrawList();
        shopTask();
        // As frame end draws them: the shop's half-screen clip is for the 3D pass only.
        bucketDrawing = 1;
        resetClipRect();
        drawBuckets(0, kDrawBuckets - 1);
        bucketDrawing = 0;
        FramePixels f;
        f.points = std::move(points);
        rendertest::readBack(f);
        return f;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
};

std::string text(const std::array<uint8_t, 4>& p) {
    return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]);
}

TEST_F(ShopPixels, TheMarbleBackdropAndAPulsingSelectionBar) {
    PlayerRecord& r = playerRecords[0];
    r.hitPoints = r.maxHitPoints = 10;
    r.maxWeight = 100;
    openShop();
    ASSERT_EQ(shopRunning, 1);
    ASSERT_GT(shopPanels[0].stock[BagWeapons].count, 1);
    shopPanels[0].panelState = 0; // the buy list
    // The bar's top strip of the first row: x 6 + 20, y 102 + 1; the marble at (9, 400), left of the rows.
    const std::vector<std::array<int32_t, 2>> points = {{9, 400}, {26, 103}};
    const FramePixels bright = frameAt(16, points);
    const FramePixels dim = frameAt(48, points);
    const FramePixels again = frameAt(16 + 64, points);
    // Textures at colour 0x80 read back at their bytes.
    const auto& marble = bright.rgba[0];
    EXPECT_NEAR(marble[0], 0xF0, 12) << text(marble);
    EXPECT_NEAR(marble[1], 0x90, 12) << text(marble);
    EXPECT_NEAR(marble[2], 0x30, 12) << text(marble);
    EXPECT_GT(bright.rgba[1][1], 60) << text(bright.rgba[1]) << ": the green bar";
    EXPECT_NE(bright.rgba[1][1], dim.rgba[1][1]) << "half a cycle later the bar's alpha differs";
    EXPECT_EQ(bright.rgba[1], again.rgba[1]) << "one cycle is 64 frames";
}

// Raroriv's half (one player): the back room "back.tex" of "shop.lmp" at (358, 0) under the
// stage's column, with the shop's sign, a light board with dark letters; the counter
// "front.tex" of "inventry.lmp" at (345, 255).
TEST_F(ShopPixels, TheKeepersHalfShowsHisBackRoomWithTheShopsSign) {
    install->writeLump("shop.lmp", testsupport::shopLump());
    install->writeLump("raroriv.lmp", testsupport::rarorivLump());
    PlayerRecord& r = playerRecords[0];
    r.hitPoints = r.maxHitPoints = 10;
    r.maxWeight = 100;
    openShop();
    ASSERT_EQ(shopRunning, 1);
    using testsupport::kShopSignX0, testsupport::kShopSignX1, testsupport::kShopSignY0, testsupport::kShopSignY1;
    std::vector<std::array<int32_t, 2>> points;
    // The board's left margin inside its rim, then a row through the middle of the letters.
    points.push_back({358 + kShopSignX0 + 8, (kShopSignY0 + kShopSignY1) / 2});
    const int32_t middle = (kShopSignY0 + kShopSignY1) / 2;
    for (int32_t x = 358 + kShopSignX0 + 10; x < 358 + kShopSignX1 - 10; ++x) points.push_back({x, middle});
    points.push_back({560, 240}); // the back room's planks beside the keeper
    points.push_back({630, 400}); // the counter
    const FramePixels f = frameAt(16, points);
    const uint32_t board = testsupport::kShopSignColour;
    const auto& p = f.rgba[0];
    EXPECT_NEAR(p[0], int(board & 0xFF), 12) << text(p) << ": no sign board";
    EXPECT_NEAR(p[1], int(board >> 8 & 0xFF), 12) << text(p);
    EXPECT_NEAR(p[2], int(board >> 16 & 0xFF), 12) << text(p);
    int dark = 0;
    for (size_t i = 1; i + 2 < f.rgba.size(); ++i) dark += f.rgba[i][0] < 80 && f.rgba[i][1] < 80 ? 1 : 0;
    EXPECT_GT(dark, 20) << "no letters on the sign";
    for (size_t i : {f.rgba.size() - 2, f.rgba.size() - 1})
        EXPECT_GT(int(f.rgba[i][0]) + f.rgba[i][1] + f.rgba[i][2], 60) << text(f.rgba[i]) << ": the keeper's half is black";
}

} // namespace
