// The item list panel driven through its pad words: prices, purchases and their refusals,
// sales, scrolls, the eased scrolling, tab limits and long names.
#include "player_fixture.h"

#include "engine/lumps/lump_manager.h"
#include "frontend/message_box.h"
#include "play/play_state.h"
#include "player/item_names.h"
#include "frontend/item_panel.h"
#include "input/pad_state.h"
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <cmath>
#include <memory>

namespace {

// Builds on the player rules fixture and clears the shop and stats panels, pad state, input lock,
// pending sales and message boxes. With those cleared, no earlier test's state changes what a
// frame does.
class ItemPanelTest : public PlayerRulesTest {
protected:
    void SetUp() override {
        PlayerRulesTest::SetUp();
        std::memset(shopPanels, 0, sizeof shopPanels);
        std::memset(statsPanels, 0, sizeof statsPanels);
        // The memset alone would leave type 0 in every stock slot; -1 marks each slot as empty.
        for (ItemPanel& p : shopPanels)
            for (InventoryBag& b : p.stock)
                for (ItemInstance& i : b.items) i.type = -1;
        padStates[0] = PadState{};
        inputLockFrames = 0;
        sellPending[0] = sellPending[1] = 0;
        playerMessageBox[0].showing = playerMessageBox[1].showing = 0;
        hudMessageBox.showing = 0;
    }
    void TearDown() override {
        padStates[0] = PadState{};
        // A lock a test left would keep the next tests' heroes from reading their buttons.
        inputLockFrames = 0;
        PlayerRulesTest::TearDown();
    }
    // One frame of the panel with these words.
    void frame(ItemPanel& panel, int mode, uint32_t pressed, uint32_t held = 0, uint32_t repeat = 0) {
        padStates[0].pressed = pressed;
        padStates[0].held = held;
        // A press also counts as a repeat, so code that reads only the repeat word (such as tab
        // switching) sees it on the pressed frame.
        padStates[0].repeat = repeat | pressed;
        runInventoryPanel(0, panel, mode);
    }
    // The shop's stock panel showing one entry at the cursor.
    ItemPanel& stockOf(const char* descriptor, int tab) {
        ItemPanel& p = shopPanels[0];
        p.tab = tab;
        // Only entry 0 is filled and the count is 1, so a fresh panel's cursor sits on it.
        p.stock[tab].items[0] = parsed(descriptor);
        p.stock[tab].count = 1;
        return p;
    }
    int boxes(const std::string& title) {
        int n = 0;
        // The prefix test counts every matching box in the hook log since it was last cleared.
        // Counts therefore add up across the steps of one test, as the second CantHold at the end
        // shows.
        for (const std::string& e : hookLog().events) n += e.rfind("box 0 " + title, 0) == 0;
        return n;
    }
};

TEST_F(ItemPanelTest, PricesFollowClassAndCharisma) {
    // A sorceress whose CHA rose from 10 to 13 gets a 0.25 bonus. Buying costs value × 0.75 and
    // selling pays value × 1.25 × 0.45; for a value of 1000 that is 750 and 562. A fighter gets no
    // bonus.
    PlayerRecord& r = emptyHero(HeroSorceress);
    r.startingAbilities[AbilityCHA] = 10;
    r.abilities[AbilityCHA] = 13;
    const ItemInstance sword = parsed("longsword+fine");
    const float v = float(computeItemValue(sword));
    EXPECT_FLOAT_EQ(priceBonus(0), 0.25f);
    EXPECT_EQ(itemBuyPrice(sword, 0), int32_t(v * 0.75f));
    EXPECT_EQ(itemSellPrice(sword, 0), int32_t(v * 1.25f * 0.45f));
    emptyHero(HeroFighter);
    EXPECT_FLOAT_EQ(priceBonus(0), 0.0f);
    // A quiver sells a bundle of 20 at the unit price of its stack; anything sells for 1.
    ItemInstance arrows = parsed("arrows");
    arrows.count = 15;
    const float unit = float(computeItemValue(arrows)) / 15.0f;
    // The unit price is the stack's value over 15. The sale pays the truncated unit × 0.45 times
    // 20 arrows, but never less than 1.
    EXPECT_EQ(itemSellPrice(arrows, 0), std::max(int32_t(unit * 0.45f) * 20, 1));
}

TEST_F(ItemPanelTest, BuyingTakesExactGoldAndWeightAndRefusesAFullBagUncharged) {
    PlayerRecord& r = emptyHero(HeroFighter);
    ItemPanel& p = stockOf("ring+protection+1", BagMagic);
    const int32_t price = itemBuyPrice(p.stock[BagMagic].items[0], 0);
    r.maxWeight = 100;
    // One gold short: refused with the CantBuy box, and nothing reaches the bag.
    r.gold = price - 1;
    frame(p, PanelBuy, kPadAcceptMask);
    EXPECT_EQ(boxes("CantBuyTitle CantBuy"), 1);
    EXPECT_EQ(r.bags[BagMagic].count, 0);

    r.gold = price;
    // The carried weight is set to exactly the maximum less the item's weight, so the purchase
    // fits with no margin.
    r.carriedWeight = r.maxWeight - panelItemWeight(p.stock[BagMagic].items[0], 0);
    frame(p, PanelBuy, kPadAcceptMask);
    EXPECT_EQ(r.gold, 0) << "gold equal to the price buys";
    EXPECT_EQ(r.bags[BagMagic].count, 1);
    EXPECT_EQ(p.stock[BagMagic].count, 1) << "the stock keeps its entry";

    r.gold = price;
    r.carriedWeight = r.maxWeight; // any weight at all is too much now
    frame(p, PanelBuy, kPadAcceptMask);
    EXPECT_EQ(boxes("CantHoldTitle CantHold"), 1);
    // A refused purchase for weight leaves the gold untouched.
    EXPECT_EQ(r.gold, price);

    // A full bag: refused before anything is paid.
    r.carriedWeight = 0;
    r.maxWeight = 100000;
    ItemInstance club = parsed("club");
    // Sixty-three clubs are added one by one, each checked. The 64th at the next add has its
    // result left unchecked before the dagger purchase is tried.
    for (int i = 0; i < 63; ++i) ASSERT_GE(addItemToInventory(0, &club), 0);
    ItemPanel& w = stockOf("dagger", BagWeapons);
    r.gold = 100000;
    ASSERT_EQ(r.bags[BagWeapons].count, 63);
    addItemToInventory(0, &club);
    frame(w, PanelBuy, kPadAcceptMask);
    EXPECT_EQ(r.gold, 100000);
    // The second CantHold box (the first came at the weight refusal) with the gold still intact
    // shows the full bag is refused before any charge.
    EXPECT_EQ(boxes("CantHoldTitle CantHold"), 2);
}

TEST_F(ItemPanelTest, ScrollsTeachWithAFreeSlotElseGoToTheBag) {
    PlayerRecord& r = emptyHero(HeroSorceress);
    r.gold = 1000000;
    r.maxWeight = 1000;
    ItemPanel& p = stockOf("fireball", BagMagic);
    // With a free spell slot, the scroll teaches the spell into slot 0 and adds nothing to the
    // bag.
    frame(p, PanelBuy, kPadAcceptMask);
    EXPECT_EQ(r.bags[BagMagic].count, 0);
    EXPECT_STREQ(r.spells[0].key, "fireball");
    // All 15 slots taken: the scroll is an item.
    for (SpellSlot& s : r.spells) s.id = 3;
    frame(p, PanelBuy, kPadAcceptMask);
    EXPECT_EQ(r.bags[BagMagic].count, 1);
}

TEST_F(ItemPanelTest, SellingArrowsPaysBundlesAndRemovesAnEmptiedStack) {
    PlayerRecord& r = emptyHero(HeroArcher);
    struct Case {
        int16_t count;
        int16_t left;
    };
    // Fifteen arrows sell as one bundle and empty the stack, which is then removed. Thirty-five
    // lose 20 and keep 15. The expected pay is read before the sale, from the stack as it was.
    for (const Case c : {Case{15, 0}, Case{35, 15}}) {
        r.bags[BagWeapons] = InventoryBag{};
        for (ItemInstance& i : r.bags[BagWeapons].items) i.type = -1;
        ItemInstance arrows = parsed("arrows");
        arrows.count = c.count;
        ASSERT_EQ(addItemToInventory(0, &arrows), 0);
        const int32_t pay = itemSellPrice(r.bags[BagWeapons].items[0], 0);
        r.gold = 0;
        ItemPanel& p = inventoryPanels[0];
        // A fresh panel puts the cursor on the first weapon, the arrows.
        p = ItemPanel{};
        frame(p, PanelSell, kPadAcceptMask);
        EXPECT_EQ(r.gold, pay);
        if (c.left == 0) {
            EXPECT_EQ(r.bags[BagWeapons].count, 0);
        } else {
            ASSERT_EQ(r.bags[BagWeapons].count, 1);
            EXPECT_EQ(r.bags[BagWeapons].items[0].count, c.left);
        }
    }
}

// A drow's sale of a shortsword is refused with the DrowNoSell box, and both swords stay in the
// bag.
TEST_F(ItemPanelTest, TheDrowKeepsHisSwords) {
    PlayerRecord& r = emptyHero(HeroDrow);
    give(0, "shortsword");
    give(0, "shortsword");
    ItemPanel& p = inventoryPanels[0];
    frame(p, PanelSell, kPadAcceptMask);
    EXPECT_EQ(boxes("CantSellTitle DrowNoSell"), 1);
    EXPECT_EQ(r.bags[BagWeapons].count, 2);
}

TEST_F(ItemPanelTest, HoldingDownWalksTenRowsInNinetyNineFrames) {
    ItemPanel p{};
    int frames = 0;
    // In these scrolling calls, held bit 0x200000 moves down and 0x100000 moves up. Because the
    // motion eases in, reaching row 9 of 10 takes 99 frames.
    padStates[0].held = 0x200000;
    while (p.cursorRow < 9 && frames < 200) {
        scrollPanelList(0, 10, 72, p);
        ++frames;
    }
    EXPECT_EQ(frames, 99);
    for (int i = 0; i < 30; ++i) scrollPanelList(0, 10, 72, p);
    EXPECT_EQ(p.cursorRow, 9) << "the last row stops it";
    // The offset settles at 9 rows × 72 units, 648.
    EXPECT_EQ(p.scrollOffset, 9 * 72);
    // Up from row 0 does nothing.
    ItemPanel top{};
    padStates[0].held = 0x100000;
    scrollPanelList(0, 10, 72, top);
    EXPECT_EQ(top.motion, 0);
    // A blocked panel does not move.
    padStates[0].held = 0x200000;
    // An open message box for player 0 blocks the scroll.
    playerMessageBox[0].showing = 1;
    ItemPanel blocked{};
    scrollPanelList(0, 10, 72, blocked);
    EXPECT_EQ(blocked.motion, 0);
    playerMessageBox[0].showing = 0;
    // A locked input reads nothing.
    inputLockFrames = 10;
    // A nonzero lock stops any motion; TearDown sets it back to 0.
    scrollPanelList(0, 10, 72, blocked);
    EXPECT_EQ(blocked.motion, 0);
}

TEST_F(ItemPanelTest, TabsStopAtTheirEnds) {
    ItemPanel p{};
    struct Case {
        int32_t from;
        uint32_t repeat;
        int32_t to;
    };
    // Repeat bit 0x400000 steps the tab left and 0x800000 steps it right, clamped to 0 through 5.
    // Each switch also zeroes the motion, even with the cursor on row 3.
    const Case cases[] = {{0, 0x400000, 0}, {0, 0x800000, 1}, {4, 0x800000, 5},
                          {5, 0x800000, 5}, {5, 0x400000, 4}};
    for (const Case& c : cases) {
        p = ItemPanel{};
        p.tab = c.from;
        p.cursorRow = 3;
        padStates[0].repeat = c.repeat;
        switchPanelTab(0, p);
        EXPECT_EQ(p.tab, c.to) << c.from;
        EXPECT_EQ(p.motion, 0);
    }
    // The shop menu (state 3) does not change tabs.
    p = ItemPanel{};
    p.panelState = 3;
    padStates[0].repeat = 0x800000;
    switchPanelTab(0, p);
    EXPECT_EQ(p.tab, 0);
}

TEST_F(ItemPanelTest, GroupedNumbers) {
    char out[24];
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {99999999, "99,999,999"}, {-1234, "-1,234"}};
    // Commas go between groups of three digits from the right, and a minus sign stays in front:
    // -1234 becomes "-1,234".
    for (auto [value, text] : cases) {
        formatGroupedNumber(out, sizeof out, value);
        EXPECT_STREQ(out, text);
    }
}

TEST_F(ItemPanelTest, LongNamesEndInDotsWithinTheWidth) {
    // A 4 MiB installation holding only the sample fonts, so panelFont has a font to measure with.
    testsupport::LumpInstall install(4 << 20, 7300);
    testsupport::LumpBuilder fonts;
    testsupport::addSampleFonts(fonts);
    install.writeLump("font.lmp", fonts);
    ASSERT_NE(panelFont(), nullptr);
    std::u16string name(30, u'A');
    char16_t buffer[64] = {};
    for (size_t i = 0; i < name.size(); ++i) buffer[i] = name[i];
    ASSERT_GT(panelTextWidth(buffer), 188);
    // The returned length includes the three dots: buffer + length - 3 is where they start, and
    // the shortened text fits within the 188 width.
    const int32_t length = fitNameToWidth(buffer, 64, 188);
    EXPECT_LE(panelTextWidth(buffer), 188);
    EXPECT_EQ(std::u16string(buffer + length - 3), u"...");
    char16_t shortName[8] = u"Axe";
    // A name that already fits keeps its length and its text.
    EXPECT_EQ(fitNameToWidth(shortName, 8, 188), 3);
    EXPECT_EQ(std::u16string(shortName), u"Axe");
}

} // namespace
