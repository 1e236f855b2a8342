// The help line at the bottom of the hero screens names the buttons that do what it says: at
// each place (the inventory's six tabs with and without an item, the shop's lists, the
// level-up's ability and feat pages) the line is read from the draw list, with key names
// ("[Esc] Back") while keys and mouse are the input and as button glyphs on a controller,
// centred as it is drawn.
#include "tests/frontend/hud_fixture.h"

#include "engine/engine_state.h"
#include "engine/font/font_format.h"
#include "engine/font/text.h"
#include "frontend/front_end_flags.h"
#include "frontend/inventory_screen.h"
#include "frontend/item_panel.h"
#include "frontend/level_up.h"
#include "frontend/level_up_screen.h"
#include "input/pad_state.h"
#include "play/pause.h"
#include "player/feats.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/sample_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using frontendtest::HudTest;

constexpr uint32_t kRight = 0x80;

// Where the help line's text is queued: centred on the band from y 429.
constexpr int32_t kHelpLineY = 429;

struct Place {
    const char* name;
    void (*frame)(); // one frame of the screen
    const char16_t* keys;   // the line with key prompts
    const char16_t* glyphs; // the line with button glyphs: 0x7E accept and equip, 0x7C drop, 0x7B back
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

ItemInstance* give(const char* descriptor) {
    ItemInstance item{};
    parseItemDescriptor(descriptor, &item);
    const int slot = addItemToInventory(0, &item);
    return slot < 0 ? nullptr : &playerRecords[0].bags[itemTypeOf(&item)->bag].items[slot];
}

void inventoryFrame() { updateInventoryPanel(0); }

// The inventory on a tab, after a frame on it.
void onTab(int tab) {
    inventoryPanels[0].tab = tab;
    inventoryFrame();
    resetDrawList();
    inventoryFrame();
}

void swordTab() {
    give("longsword");
    onTab(BagWeapons);
}
void swordInUseTab() {
    ItemInstance* sword = give("longsword");
    ASSERT_NE(sword, nullptr);
    equipItem(0, sword, 1);
    ASSERT_TRUE(isItemInUse(0, sword));
    onTab(BagWeapons);
}
void emptyWeaponsTab() { onTab(BagWeapons); }
// The sword selected on the weapons tab, then right to the empty armour and magic tabs.
void emptyTabAfterAnItem() {
    give("longsword");
    onTab(BagWeapons);
    for (int i = 0; i < 2; ++i) {
        padStates[0].repeat = kRight;
        inventoryFrame();
        padStates[0].repeat = 0;
    }
    ASSERT_EQ(inventoryPanels[0].tab, BagMagic);
    resetDrawList();
    inventoryFrame();
}
// Two players in another language than English: the item actions take two bands, "Back"
// alone keeps to the one at the bottom.
void twoPlayersEmptyTab() {
    playerCount = 2;
    currentLanguage = kLanguageGerman;
    onTab(BagWeapons);
}
void sheetTab() { onTab(3); }
void questsTab() { onTab(4); }
void featsTab() { onTab(5); }

// The shop's lists drawn as the shop draws them.
void buyList(bool stocked) {
    ItemPanel& shop = shopPanels[0];
    shop.tab = BagWeapons;
    if (stocked) {
        parseItemDescriptor("longsword", &shop.stock[BagWeapons].items[0]);
        shop.stock[BagWeapons].count = 1;
    }
    runInventoryPanel(0, shop, PanelBuy);
    drawButtonHelpBar(0, shop, HelpBuy);
}
void stockedBuyList() { buyList(true); }
void emptyBuyList() { buyList(false); }
void sellList() {
    give("longsword");
    inventoryPanels[0].tab = BagWeapons;
    runInventoryPanel(0, inventoryPanels[0], PanelSell);
    drawButtonHelpBar(0, inventoryPanels[0], HelpSell);
}

// The level-up: at level 8 the ability page comes first, at level 9 the feat page.
void levelUpPage(int level) {
    playerRecords[0].level = int8_t(level);
    abilityChosen = 0;
    runLevelUpScreen(0, ScreenLevelUp);
}
void abilityPage() { levelUpPage(8); }
void featPage() { levelUpPage(9); }

class HelpTexts : public HudTest, public ::testing::WithParamInterface<std::tuple<Place, bool>> {
protected:
    void SetUp() override {
        HudTest::SetUp();
        std::vector<std::pair<std::string, std::u16string>> texts;
        for (const char* key : {"Back", "EquipDropBack", "UnequipDropBack", "BuyBack", "SellBack", "Choose",
                                "ChooseDone", "NoWeapons", "NoArmor", "NoMagic"})
            texts.emplace_back(key, frontendtest::u16(testsupport::sampleText(key, "")));
        loadTexts(texts);
        computeItemTypeValues();
        initFeatTable();
        PlayerRecord& r = playerRecords[0];
        r.heroClass = r.progressionClass = HeroFighter;
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        r.maxWeight = 1000;
        std::memset(inventoryPanels, 0, sizeof inventoryPanels);
        std::memset(shopPanels, 0, sizeof shopPanels);
        std::memset(statsPanels, 0, sizeof statsPanels);
        for (InventoryBag& b : shopPanels[0].stock)
            for (ItemInstance& i : b.items) i.type = -1;
        inventoryPanels[0].width = statsPanels[0].width = shopPanels[0].width = 320;
        inputLockFrames = 0;
        // The hero screens pause the game: the menu's buttons name accept and back.
        setMenuPaused(1);
        // A controller's glyphs, else keys and mouse.
        forcePadPrompts = std::get<1>(GetParam()) ? 1 : 0;
    }
    void TearDown() override {
        setMenuPaused(0);
        forcePadPrompts = 0;
        currentLanguage = kLanguageEnglish;
        HudTest::TearDown();
    }

    // The texts queued on the help line's row, whatever their bucket, and the middle of each
    // as drawn (its x and half its width in its font).
    struct Line {
        std::u16string text;
        int32_t middle;
    };
    static std::vector<Line> helpLine() {
        std::vector<Line> out;
        for (int bucket = 0; bucket < kDrawBuckets; ++bucket) {
            const uint8_t* font = nullptr;
            for (const DrawNode* n : bucketNodes(bucket)) {
                if (n->type == kNodeTextBegin) font = n->font;
                if (n->type != kNodeText16 || !n->text16 || n->y != kHelpLineY) continue;
                std::u16string text;
                for (const char16_t* p = n->text16; *p; ++p)
                    text += *p >= kGlyphCodeBase && *p != kGlyphLineBreak && font && (*p & 0x7FF) < fontGlyphCount(font)
                                ? char16_t(fontGlyph(font, *p & 0x7FF).character)
                                : *p;
                std::u16string measured(n->text16);
                selectTextFont(font);
                const int32_t width = textWidth16(measured.data(), int32_t(measured.size()));
                out.push_back({text, n->x + width / 2});
            }
        }
        return out;
    }

    // The feat page's detail box is drawn at once: a device without OpenGL takes its commands.
    testsupport::TestDevice device{false, 4u << 20};
};

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
    return out;
}

TEST_P(HelpTexts, TheLineNamesTheButtonsThatDoWhatItSays) {
    const auto& [place, glyphs] = GetParam();
    ASSERT_EQ(keyPromptsActive(), !glyphs);
    resetDrawList();
    place.frame();
    const std::vector<Line> line = helpLine();
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(narrow(line[0].text), narrow(glyphs ? place.glyphs : place.keys));
    // Centred as drawn, key names and all: on the screen, or on the first player's half.
    EXPECT_NEAR(line[0].middle, playerCount > 1 ? 160 : 320, 1) << narrow(line[0].text);
}

INSTANTIATE_TEST_SUITE_P(
    Places, HelpTexts,
    ::testing::Combine(::testing::Values(
        Place{"ItemTabWithAnItem", swordTab, u"[Enter] Equip  [Z] Drop  [Esc] Back", u"~ Equip  | Drop  { Back"},
        Place{"ItemTabWithAnItemInUse", swordInUseTab, u"[Enter] Take off  [Z] Drop  [Esc] Back",
              u"~ Take off  | Drop  { Back"},
        Place{"ItemTabWithNoItem", emptyWeaponsTab, u"[Esc] Back", u"{ Back"},
        Place{"EmptyTabAfterAnItemsTab", emptyTabAfterAnItem, u"[Esc] Back", u"{ Back"},
        Place{"TwoPlayersGermanTabWithNoItem", twoPlayersEmptyTab, u"[Esc] Back", u"{ Back"},
        Place{"CharacterSheetTab", sheetTab, u"[Esc] Back", u"{ Back"},
        Place{"QuestTab", questsTab, u"[Esc] Back", u"{ Back"},
        Place{"FeatTab", featsTab, u"[Enter] Choose  [Esc] Done", u"~ Choose  { Done"},
        Place{"ShopBuyList", stockedBuyList, u"[Enter] Buy  [Esc] Back", u"~ Buy  { Back"},
        Place{"ShopEmptyBuyList", emptyBuyList, u"[Esc] Back", u"{ Back"},
        Place{"ShopSellList", sellList, u"[Enter] Sell  [Esc] Back", u"~ Sell  { Back"},
        Place{"LevelUpAbilityPage", abilityPage, u"[Enter] Choose", u"~ Choose"},
        Place{"LevelUpFeatPage", featPage, u"[Enter] Choose  [Esc] Done", u"~ Choose  { Done"}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Place, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Glyphs" : "Keys");
    });

} // namespace
