// The item lists drawn by the started renderer with the sample installation's pictures, fonts
// and item models, and read back whole: however far a list is scrolled, its rows (names,
// numbers, icons, backgrounds and models) stay between the tab strip and the help band, the
// two areas reading back as they do with the list empty; in the shop's lists and on the
// inventory of either player. Moved by the pad or by the keyboard, the cursor's row rests
// wholly above the help bar.
#include "engine/engine_state.h"
#include "engine/lumps/lump_manager.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/front_end_flags.h"
#include "frontend/item_panel.h"
#include "frontend/shop.h"
#include "frontend/virtual_controls.h"
#include "gfx/device.h"
#include "input/pad_state.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/view.h"
#include "tests/render/started_renderer.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/lump_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/prop_models.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using rendertest::WholeFrame;

// The tab strip above the list and the help band below it (virtual units, ends excluded).
struct Area {
    const char* name;
    int32_t y0, y1;
};
constexpr Area kTabStrip{"the tab strip", 0, 90};
constexpr Area kHelpBand{"the help band", 429, 456};

class ItemListPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(24 << 20, 7610);
        testsupport::LumpBuilder inventory, fonts, equipment;
        testsupport::addInventoryTextures(inventory);
        testsupport::addSampleFonts(fonts);
        testsupport::addItemModels(equipment);
        install->writeLump("inventry.lmp", inventory);
        install->writeLump("font.lmp", fonts);
        install->writeLump("equipmnt.lmp", equipment);
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        applyTweakDefaults(builtInTweakDefaults);
        bindEquipmentModels();
        VirtualControls::s_pInstance = nullptr;
        mouseKeyboardActive = 0;
        // The pads as play leaves them once the last shop's close has run out.
        inputLockFrames = 0;
        std::memset(padStates, 0, sizeof padStates);
        std::memset(playerRecords, 0, sizeof playerRecords);
        std::memset(shopPanels, 0, sizeof shopPanels);
        std::memset(inventoryPanels, 0, sizeof inventoryPanels);
        playerCount = 2;
        computeItemTypeValues();
        std::snprintf(currentLevelName, sizeof currentLevelName, "tavern");
        for (PlayerRecord& r : playerRecords) {
            r.hitPoints = r.maxHitPoints = 10;
            r.maxWeight = 1000;
            for (InventoryBag& b : r.bags)
                for (ItemInstance& i : b.items) i.type = -1;
            for (ItemRef& e : r.equipment) e = -1;
            r.weaponSets[0] = r.weaponSets[1] = -1;
        }
    }
    void TearDown() override {
        if (shopRunning) closeShop();
        for (EquipmentModelRow* r = equipmentModelTable; r->model; ++r) r->modelData = r->textureData = nullptr;
        resetDrawList();
        freeLumpsDownTo(kLumpLevelPermanent);
        rendererWindow.close();
        install.reset();
        currentLevelName[0] = 0;
        playerCount = 1;
        mouseKeyboardActive = 1;
    }
    // One frame of a player's panel under the shop's camera.
    void drawPanel(int32_t player, ItemPanel& panel, int32_t mode) {
        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
        resetDrawList();
        setCamera(Vec3{tweak::shop_camera_x, tweak::shop_camera_y, tweak::shop_camera_z}, Angle16(0), Angle16(0),
                  nullptr);
        runInventoryPanel(player, panel, mode);
        bucketDrawing = 1;
        resetClipRect();
        drawBuckets(0, kDrawBuckets - 1);
        bucketDrawing = 0;
        resetClipRect();
    }
    // That frame read back whole.
    WholeFrame frame(int32_t player, ItemPanel& panel, int32_t mode) {
        drawPanel(player, panel, mode);
        return rendertest::readWholeFrame();
    }
    // That frame's drawing: the OpenGL errors it left and the inverted scissors the device
    // clamped to an empty box while drawing it.
    struct FrameFaults {
        std::vector<unsigned> glErrors;
        uint32_t invertedScissors = 0;
    };
    FrameFaults faultsOfFrame(int32_t player, ItemPanel& panel, int32_t mode) {
        const uint32_t before = invertedScissorCount(gDevice);
        drawPanel(player, panel, mode);
        FrameFaults faults;
        faults.glErrors = rendertest::takeGlErrors(); // the render thread has run the frame
        faults.invertedScissors = invertedScissorCount(gDevice) - before;
        return faults;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
};

// Pixels of the area over the panel's width that differ between the two frames.
int differing(const WholeFrame& a, const WholeFrame& b, const Area& area, int32_t panelX) {
    int n = 0;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = panelX; x < panelX + 320; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return n;
}

TEST_F(ItemListPixels, AScrolledListLeavesTheTabStripAndTheHelpBandAlone) {
    openShop();
    ASSERT_EQ(shopRunning, 1);
    for (int32_t player = 0; player < 2; ++player) {
        // The inventory's bags: the shop's goods, one of each.
        for (int32_t bag = 0; bag < 3; ++bag)
            for (int32_t i = 0; i < shopPanels[player].stock[bag].count; ++i) {
                ItemInstance copy = shopPanels[player].stock[bag].items[i];
                addItemToInventory(player, &copy);
            }
    }
    // The pad scrolls the list once the cursor passes the third row; the mouse once it passes
    // the fifth, the cursor's bar then on the row under the help band.
    const struct {
        const char* list;
        int32_t player;
        int32_t mode;
        int32_t tab;
        bool mouse;
    } lists[] = {
        {"the shop's weapons", 0, PanelBuy, BagWeapons, false},
        {"the shop's armour", 0, PanelBuy, BagArmor, false},
        {"the shop's magic", 1, PanelBuy, BagMagic, false},
        {"the sale of weapons", 1, PanelSell, BagWeapons, false},
        {"the inventory's weapons", 0, PanelInventory, BagWeapons, false},
        {"the inventory's armour", 1, PanelInventory, BagArmor, false},
        {"the shop's weapons with the mouse", 0, PanelBuy, BagWeapons, true},
        {"the inventory's weapons with the mouse", 1, PanelInventory, BagWeapons, true},
    };
    for (const auto& l : lists) {
        mouseKeyboardActive = l.mouse ? 1 : 0;
        ASSERT_EQ(panelMouseMode(), l.mouse) << l.list;
        ItemPanel& panel = l.mode == PanelBuy ? shopPanels[l.player] : inventoryPanels[l.player];
        panel.x = 320 * l.player;
        panel.width = 320;
        panel.bottom = 479;
        panel.panelState = l.mode == PanelInventory ? 0 : l.mode;
        panel.tab = l.tab;
        InventoryBag& list = l.mode == PanelBuy ? panel.stock[l.tab] : playerRecords[l.player].bags[l.tab];
        ASSERT_GE(list.count, 5) << l.list;
        // The cursor on each row in turn, and halfway between rows (a move under way).
        for (int32_t offset = 0; offset < 72 * (list.count - 1); offset += 36) {
            panel.cursorRow = offset / 72;
            panel.scrollOffset = offset;
            panel.topRow = l.mouse ? std::max(panel.cursorRow - 4, 0) : 0;
            panel.motion = 0;
            panel.motionPhase = 0;
            const WholeFrame rows = frame(l.player, panel, l.mode);
            const int32_t count = list.count;
            list.count = 0;
            const WholeFrame none = frame(l.player, panel, l.mode);
            list.count = count;
            for (const Area& area : {kTabStrip, kHelpBand})
                EXPECT_EQ(differing(rows, none, area, panel.x), 0)
                    << l.list << ", scrolled " << offset << " units: rows drawn over " << area.name;
        }
    }
}

// One item list as a test moves it: whose, which list and tab, moved with the keyboard's
// prompts or the pad's, and with the help bar in two bands (the inventory's German help).
struct ListCase {
    int32_t player, mode, tab;
    bool keyboard, twoBands;
};
const char* const kModeNames[] = {"the shop's goods", "the sale", "the inventory"};
const char* const kModeFiles[] = {"buy", "sell", "inventory"};
const char* const kTabNames[] = {"weapons", "armour", "magic"};

std::vector<ListCase> everyList(int32_t players) {
    std::vector<ListCase> cases;
    for (int32_t player = 0; player < players; ++player)
        for (int32_t mode : {PanelBuy, PanelSell, PanelInventory})
            for (int32_t tab = 0; tab < 3; ++tab)
                for (bool keyboard : {false, true})
                    for (bool twoBands : {false, true})
                        if (!twoBands || mode == PanelInventory) cases.push_back({player, mode, tab, keyboard, twoBands});
    return cases;
}

std::string describe(const ListCase& c) {
    return std::string(kModeNames[c.mode]) + "'s " + kTabNames[c.tab] + " of player " + std::to_string(c.player + 1) +
           (c.keyboard ? " by keyboard" : " by pad") + (c.twoBands ? ", help in two bands" : "");
}

// Sets the language and the input of the case and puts its panel at the top of its list, on
// its player's half of the screen.
ItemPanel& placeList(const ListCase& c) {
    currentLanguage = c.twoBands ? kLanguageGerman : kLanguageEnglish;
    mouseKeyboardActive = c.keyboard ? 1 : 0;
    ItemPanel& panel = c.mode == PanelInventory ? inventoryPanels[c.player] : shopPanels[c.player];
    panel.x = 320 * c.player;
    panel.width = 320;
    panel.bottom = 479;
    panel.panelState = c.mode == PanelInventory ? 0 : c.mode;
    panel.tab = c.tab;
    panel.cursorRow = panel.scrollOffset = panel.topRow = 0;
    panel.motion = 0;
    panel.motionPhase = 0;
    return panel;
}

const InventoryBag& listOf(const ListCase& c, const ItemPanel& panel) {
    return c.mode == PanelBuy ? panel.stock[c.tab] : playerRecords[c.player].bags[c.tab];
}

// Every item list of the game (the shop's goods, the sale and the inventory, on each item tab,
// for either player) scrolled to its end and back a frame at a time, as a held down and up
// move it: with the pad's prompts (the list follows the cursor) and with the keyboard's (the
// list follows its top row; the keyboard's arrows give the same held bits), and on the
// inventory with the help bar in two bands as well. No frame sends a clip of a negative size
// (the device would clamp it to an empty box, which hides it from OpenGL's errors: it counts
// them) nor leaves an OpenGL error: a row scrolled wholly under the help bar draws nothing.
TEST_F(ItemListPixels, EveryScrollStepOfEveryListSendsNoInvertedClip) {
    openShop();
    ASSERT_EQ(shopRunning, 1);
    for (int32_t player = 0; player < 2; ++player)
        for (int32_t bag = 0; bag < 3; ++bag)
            for (int32_t i = 0; i < shopPanels[player].stock[bag].count; ++i) {
                ItemInstance copy = shopPanels[player].stock[bag].items[i];
                addItemToInventory(player, &copy);
            }
    const int8_t language = currentLanguage;
    ASSERT_TRUE(rendertest::takeGlErrors().empty()) << "errors before the first list";
    constexpr uint32_t kHeldDown = 0x200, kHeldUp = 0x100;
    for (const ListCase& c : everyList(2)) {
        const int32_t player = c.player, mode = c.mode;
        ItemPanel& panel = placeList(c);
        const InventoryBag& list = listOf(c, panel);
        const std::string name = describe(c);
        ASSERT_GE(list.count, 5) << name;
        for (uint32_t held : {kHeldDown, kHeldUp}) {
            const int32_t end = held == kHeldDown ? list.count - 1 : 0;
            for (int32_t f = 0;
                 f < 12 * list.count && !(panel.cursorRow == end && panel.motion == 0); ++f) {
                std::memset(padStates, 0, sizeof padStates);
                padStates[player].held = held;
                const FrameFaults faults = faultsOfFrame(player, panel, mode);
                const std::vector<unsigned>& errors = faults.glErrors;
                const std::string step = name + ", frame " + std::to_string(f) + " of the move " +
                                         (held == kHeldDown ? "down" : "up") + ", row " +
                                         std::to_string(panel.cursorRow);
                EXPECT_EQ(faults.invertedScissors, 0u) << step << ": inverted clips sent";
                EXPECT_TRUE(errors.empty()) << step << ": OpenGL error 0x" << std::hex
                                            << (errors.empty() ? 0u : errors[0]) << std::dec;
            }
            EXPECT_EQ(panel.cursorRow, end) << name;
        }
    }
    std::memset(padStates, 0, sizeof padStates);
    currentLanguage = language;
}

// The frame as the 640 x 480 virtual screen, kept in this test's folder of pictures.
void keepPicture(const WholeFrame& f, const std::string& name) {
    rendertest::keepVirtualPicture(f, std::filesystem::path(KRUX_TEST_ARTEFACTS) / "item-lists" /
                                          (name + ".png"));
}

// The selection bar's horizontal strips in a frame: runs of virtual rows where most of the
// panel's width shows the bar's green, each as its first and last row.
struct Strip {
    int32_t y0, y1;
};
std::vector<Strip> selectionBarStrips(const WholeFrame& f, int32_t panelX) {
    std::vector<Strip> strips;
    for (int32_t y = 0; y < 480; ++y) {
        int n = 0;
        for (int32_t x = panelX; x < panelX + 320; ++x) {
            const std::array<int, 3> p = f.at(x, y);
            n += p[1] > 150 && p[1] > p[0] + 100 && p[1] > p[2] + 100 ? 1 : 0;
        }
        if (n < 200) continue;
        if (!strips.empty() && strips.back().y1 == y - 1) strips.back().y1 = y;
        else strips.push_back({y, y});
    }
    return strips;
}

// Every item list moved down to its end and back up a row at a time as a held down and up move
// it, with the pad's prompts and with the keyboard's (the keyboard's arrows give the same held
// bits; the list then follows its top row), and on the inventory with the help bar in two
// bands: on every row the cursor rests on, its selection bar shows whole, both its strips
// between the tab strip and the help bar, as a picture kept for a person shows.
TEST_F(ItemListPixels, TheCursorsRowRestsWhollyAboveTheHelpBarWhicheverInputMovesIt) {
    openShop();
    ASSERT_EQ(shopRunning, 1);
    for (int32_t bag = 0; bag < 3; ++bag)
        for (int32_t i = 0; i < shopPanels[0].stock[bag].count; ++i) {
            ItemInstance copy = shopPanels[0].stock[bag].items[i];
            addItemToInventory(0, &copy);
        }
    const int8_t language = currentLanguage;
    constexpr uint32_t kHeldDown = 0x200, kHeldUp = 0x100;
    for (const ListCase& c : everyList(1)) {
        const int32_t mode = c.mode;
        const bool twoBands = c.twoBands;
        ItemPanel& panel = placeList(c);
        ASSERT_EQ(panelMouseMode(), c.keyboard);
        const InventoryBag& list = listOf(c, panel);
        const std::string name = describe(c);
        ASSERT_GE(list.count, 5) << name << ": a list longer than the four rows shown whole";
        const int32_t helpTop = twoBands ? 399 : 429;
        for (uint32_t held : {kHeldDown, kHeldUp}) {
            const int32_t end = held == kHeldDown ? list.count - 1 : 0;
            for (int32_t f = 0;
                 f < 12 * list.count && !(panel.cursorRow == end && panel.motion == 0); ++f) {
                std::memset(padStates, 0, sizeof padStates);
                padStates[0].held = held;
                drawPanel(0, panel, mode);
                if (panel.motion != 0) continue;
                // At rest on a row: that frame again, nothing held.
                std::memset(padStates, 0, sizeof padStates);
                const WholeFrame rows = frame(0, panel, mode);
                const std::vector<Strip> strips = selectionBarStrips(rows, panel.x);
                const std::string at = name + ", row " + std::to_string(panel.cursorRow) + " of " +
                                       std::to_string(list.count) + " moving " +
                                       (held == kHeldDown ? "down" : "up");
                if (held == kHeldDown && panel.cursorRow == end)
                    keepPicture(rows, std::string(kModeFiles[mode]) + "-" + kTabNames[c.tab] +
                                          (c.keyboard ? "-keyboard" : "-pad") +
                                          (twoBands ? "-two-bands" : "") + "-end");
                ASSERT_EQ(strips.size(), 2u)
                    << at << ": the selection bar's strips are not both shown";
                EXPECT_GE(strips[0].y0, 90) << at << ": the bar reaches into the tab strip";
                EXPECT_LT(strips[1].y1, helpTop) << at << ": the bar reaches into the help bar";
            }
            EXPECT_EQ(panel.cursorRow, end) << name;
        }
    }
    std::memset(padStates, 0, sizeof padStates);
    currentLanguage = language;
}

} // namespace
