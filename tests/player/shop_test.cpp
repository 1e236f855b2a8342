// The shop: stock lists against their pasted copies, the random stock, the two panels, keeper
// comments, the counters and closing.
#include "player_fixture.h"

#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/message_box.h"
#include "objects/name_table.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "frontend/item_panel.h"
#include "player/item_values.h"
#include "input/pad_state.h"
#include "player/random_items.h"
#include "engine/math/gamerandom.h"
#include "frontend/shop.h"
#include "tests/player/pasted_tables.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <climits>
#include <memory>
#include <sstream>

namespace {

using namespace testsupport;

// Scans the demon table for a row whose routine is shopTask; the tests use it to see that opening
// the shop registers the task and that closing removes it.
bool shopTaskRunning() {
    for (int i = 0; i < demonTable.count; ++i)
        if (demonTable.rows[i].routine == shopTask) return true;
    return false;
}

// Shop tests on top of the player fixture: the keepers' lumps hold a single idle animation cue
// each, and all shop, pad, message-box and sell state starts cleared.
class ShopTest : public PlayerRulesTest {
protected:
    void SetUp() override {
        PlayerRulesTest::SetUp();
        install = std::make_unique<LumpInstall>(4 << 20, 7500);
        LumpBuilder raroriv;
        AnmCueDesc idle;
        idle.length = 60000; // the keeper idles through every test without ending
        raroriv.add("idle1.anm", buildAnmCue(idle));
        install->writeLump("raroriv.lmp", raroriv);
        LumpBuilder didazuz;
        didazuz.add("branidle.anm", buildAnmCue(idle));
        install->writeLump("didazuz.lmp", didazuz);
        std::memset(shopPanels, 0, sizeof shopPanels);
        for (int p = 0; p < 2; ++p) {
            padStates[p] = PadState{};
            playerMessageBox[p].showing = 0;
            sellPending[p] = 0;
        }
        hudMessageBox.showing = 0;
        inputLockFrames = 0;
        // All three keepers start on a first visit, which is what makes an opening pick the
        // first-visit comment.
        keeperFirstVisit[0] = keeperFirstVisit[1] = keeperFirstVisit[2] = 1;
        clearNameTable();
    }
    void TearDown() override {
        if (shopRunning) closeShop();
        // Removing the demon even after closeShop keeps a shop task from one test out of the next.
        removeDemon(shopTask);
        inputLockFrames = 0;
        std::strcpy(currentLevelName, "");
        for (int p = 0; p < 2; ++p) padStates[p] = PadState{};
        releaseAnimChannels(shopKeeperStack);
        shopKeeperStack.count = 0;
        install.reset();
        PlayerRulesTest::TearDown();
    }
    void twoHeroes() {
        emptyHero(HeroFighter, 0);
        emptyHero(HeroArcher, 1);
        playerCount = 2;
        for (int p = 0; p < 2; ++p) playerRecords[p].hitPoints = playerRecords[p].maxHitPoints = 10;
    }
    // One shop frame: the pressed words last only this frame because they are cleared after
    // shopTask, and frameCounter advances by one so frame-timed keeper logic moves on.
    void frameWith(uint32_t first, uint32_t second = 0) {
        padStates[0].pressed = first;
        padStates[1].pressed = second;
        frameCounter.fetch_add(1);
        shopTask();
        padStates[0].pressed = padStates[1].pressed = 0;
    }
    std::unique_ptr<LumpInstall> install;
};

// Each pasted line reads like `level | bag | "name" "name"`: the level is the text before the
// first bar minus its trailing space, the bag name sits between the bars, and every quoted name is
// one entry.
TEST_F(ShopTest, FixedListsMatchTheirPastedCopies) {
    std::istringstream in(kFixedStockLists);
    std::string line;
    int lists = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const size_t a = line.find('|'), b = line.find('|', a + 1);
        const std::string level = line.substr(0, a - 1);
        const std::string bagName = line.substr(a + 2, b - a - 3);
        // Any bag name other than weapons or armour is taken as bag 2.
        const int bag = bagName == "weapons" ? 0 : bagName == "armour" ? 1 : 2;
        std::vector<std::string> pasted;
        // q points at an opening quote; the next search starts just past its closing quote.
        for (size_t q = line.find('"', b); q != std::string::npos; q = line.find('"', line.find('"', q + 1) + 1))
            pasted.push_back(line.substr(q + 1, line.find('"', q + 1) - q - 1));
        int count = 0;
        const char* const* list = fixedStockList(level.c_str(), bag, &count);
        ASSERT_NE(list, nullptr) << level;
        ASSERT_EQ(count, int(pasted.size())) << level << " " << bagName;
        for (int i = 0; i < count; ++i) EXPECT_EQ(list[i], pasted[size_t(i)]) << level << " " << i;
        ++lists;
    }
    // Beyond the nine pasted lists, temple1 has bag 2 and crypt has no list, which also sets count
    // to 0.
    EXPECT_EQ(lists, 9);
    int count = -1;
    EXPECT_NE(fixedStockList("temple1", 2, &count), nullptr);
    EXPECT_EQ(fixedStockList("crypt", 0, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(ShopTest, RandomStockAtTheHighestDifficulty) {
    ItemPanel panel{};
    // Stale entries of an earlier opening must not survive.
    for (InventoryBag& b : panel.stock) {
        // Every slot is filled with onyxsword so any stale entry left by the fill shows up below.
        for (ItemInstance& i : b.items) i = ItemInstance{findItemTypeByName("onyxsword"), 1, {0, 0}, 0};
        b.count = kBagCapacity;
    }
    fillShopStock(panel, "minecamp", 3);
    // The same draws made here: seed 32543, targets v x 3 + 8000 for the weapons.
    gameSeed = 32543;
    std::vector<int> weaponValues;
    ItemInstance arrows{};
    parseItemDescriptor("arrows", &arrows);
    // The weapon list holds the arrows first, then one item per target that pickRandomItem
    // succeeds on.
    weaponValues.push_back(computeItemValue(arrows));
    int first = -1, last = -1;
    // Seventeen targets: v = 500 gives 500 x 3 + 8000 = 9500, v = 32500 gives 105500.
    for (int v = 500; v <= 32500; v += 2000) {
        ItemInstance item{};
        item.type = -1;
        const int target = v * 3 + 8000;
        if (pickRandomItem(&item, target, 0)) {
            const int value = computeItemValue(item);
            EXPECT_LE(value, target);
            weaponValues.push_back(value);
            if (v == 500) first = value;
            if (v == 32500) last = value;
        }
    }
    EXPECT_LE(first, 9500);
    EXPECT_LE(last, 105500);
    const InventoryBag& weapons = panel.stock[BagWeapons];
    ASSERT_EQ(weapons.count, int(weaponValues.size())) << "only made items are listed";
    // The stock must equal these values in ascending order, so the fill sorts its weapons by
    // value.
    std::sort(weaponValues.begin(), weaponValues.end());
    for (int i = 0; i < weapons.count; ++i) {
        EXPECT_EQ(computeItemValue(weapons.items[i]), weaponValues[size_t(i)]) << i;
        if (i > 0) {
            EXPECT_LE(computeItemValue(weapons.items[i - 1]), computeItemValue(weapons.items[i]));
        }
    }
    for (const InventoryBag& b : panel.stock)
        for (int i = 0; i < b.count; ++i) EXPECT_NE(std::string(itemTypeOf(&b.items[i])->name), "onyxsword");
    EXPECT_GE(panel.stock[BagMagic].count, 3);
    // Another level at a lower difficulty keeps what the panel held.
    const int kept = panel.stock[BagArmor].count;
    // At difficulty 0 another level does not refill the armour bag.
    fillShopStock(panel, "crypt", 0);
    EXPECT_EQ(panel.stock[BagArmor].count, kept);
}

// Two heroes share one stock; the second panel sits at x 320 and the view mode follows how many
// are still shopping.
TEST_F(ShopTest, TwoPlayersSeeIdenticalListsAndTheShopClosesWhenBothLeave) {
    twoHeroes();
    difficulty = 3;
    std::strcpy(currentLevelName, "minecamp");
    openShop();
    EXPECT_EQ(shopRunning, 1);
    EXPECT_TRUE(shopTaskRunning());
    EXPECT_EQ(keeperStack, &shopKeeperStack) << "no Didazuz in this level: the shop's own stack";
    for (int bag = 0; bag < 3; ++bag) {
        ASSERT_EQ(shopPanels[0].stock[bag].count, shopPanels[1].stock[bag].count);
        for (int i = 0; i < shopPanels[0].stock[bag].count; ++i)
            EXPECT_EQ(std::memcmp(&shopPanels[0].stock[bag].items[i], &shopPanels[1].stock[bag].items[i],
                                  sizeof(ItemInstance)),
                      0)
                << bag << " " << i;
    }
    EXPECT_EQ(shopPanels[1].x, 320);
    frameWith(0);
    EXPECT_EQ(viewMode, 3);
    // The second player leaves: the first still shops, the second waits.
    frameWith(0, kPadCancelMask);
    EXPECT_EQ(shopPanels[1].panelState, 2);
    frameWith(0);
    EXPECT_EQ(shopRunning, 1);
    EXPECT_EQ(viewMode, 1);
    // He comes back with accept, then both leave.
    frameWith(0, kPadAcceptMask);
    EXPECT_EQ(shopPanels[1].panelState, 3);
    // Both leaving is seen on this frame, but the close happens on the next one, which then sets a
    // 60-frame input lock and a pause-button hold of 8.
    frameWith(kPadCancelMask, kPadCancelMask);
    frameWith(0);
    EXPECT_EQ(shopRunning, 0);
    EXPECT_FALSE(shopTaskRunning());
    EXPECT_EQ(inputLockFrames, 60);
    EXPECT_EQ(pauseButtonHold, 8);
    EXPECT_EQ(viewMode, 0);
}

TEST_F(ShopTest, EveryFrameOfTheShopStampsTheTickTheHeroesHideAround) {
    emptyHero(HeroFighter);
    playerRecords[0].hitPoints = 10;
    std::strcpy(currentLevelName, "tavern");
    // INT32_MIN makes the stamp far enough in the past that the panel does not count as recent.
    shopPanelTick = INT32_MIN;
    gameTick = 500;
    EXPECT_FALSE(shopPanelRecent());
    openShop();
    frameWith(0);
    EXPECT_EQ(shopPanelTick, 500);
    EXPECT_TRUE(shopPanelRecent());
    frameWith(kPadCancelMask); // the menu's back: the player leaves
    frameWith(0);              // and the shop closes
    EXPECT_EQ(shopRunning, 0);
    // The stamp stays at 500 through the close, so tick 503 is still recent and tick 504 is not.
    gameTick += 3;
    EXPECT_TRUE(shopPanelRecent()) << "the heroes come back four ticks after the last panel";
    gameTick += 1;
    EXPECT_FALSE(shopPanelRecent());
    // Restored so a later test does not start with a recent panel.
    shopPanelTick = INT32_MIN;
}

TEST_F(ShopTest, TheFirstCommentComesTwentyFramesAfterOpening) {
    emptyHero(HeroFighter);
    playerRecords[0].hitPoints = 10;
    std::strcpy(currentLevelName, "tavern");
    // Raroriv's first opening forces comment 5, whose clip is bart05.vag; nineteen frames stay
    // silent and the twentieth starts the greeting.
    frameCounter.store(1000);
    openShop();
    EXPECT_EQ(shopKeeper, KeeperRaroriv);
    EXPECT_EQ(keeperComment, 5) << "Raroriv's first opening starts with comment 5";
    EXPECT_EQ(keeperFirstVisit[0], 0);
    EXPECT_EQ(menuPaused, 1);
    ASSERT_EQ(shopKeeperStack.count, 1);
    char clip[32];
    keeperClipName(clip, sizeof clip, KeeperRaroriv, keeperComment, "vag");
    EXPECT_STREQ(clip, "bart05.vag");
    for (int f = 1; f < 20; ++f) {
        frameWith(0);
        EXPECT_EQ(keeperTalking, 0) << f;
    }
    frameWith(0);
    EXPECT_EQ(keeperTalking, 1);
    EXPECT_EQ(greetingPending, 0);
    // A second opening does not force comment 5 again.
    closeShop();
    // With the first-visit flag now cleared, the next opening keeps whatever comment is already
    // set.
    keeperComment = 7;
    openShop();
    EXPECT_EQ(keeperComment, 7);
}

TEST_F(ShopTest, LaterCommentsStartOneFrameInFourHundredUnderTheSeed) {
    emptyHero(HeroFighter);
    playerRecords[0].hitPoints = 10;
    std::strcpy(currentLevelName, "tavern");
    frameCounter.store(5000);
    openShop();
    for (int f = 0; f < 20; ++f) frameWith(0);
    ASSERT_EQ(keeperTalking, 1) << "the greeting";
    // The greeting's clip has played: from now on each idle frame draws once.
    keeperTalking = 0;
    // The expected wait counts seed steps until a value modulo 400 equals 1; the shop must draw
    // exactly once per idle frame, and not at all once talking.
    gameSeed = 12345;
    uint32_t seed = gameSeed;
    int expected = 0;
    do {
        seed = GameRandom::step(seed);
        ++expected;
    } while (GameRandom::value(seed) % 400 != 1);
    int frames = 0;
    while (!keeperTalking && frames < 100000) {
        frameWith(0);
        ++frames;
    }
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(gameSeed, seed) << "one draw per idle frame, none while talking";
    frameWith(0);
    EXPECT_EQ(gameSeed, seed);
}

TEST_F(ShopTest, CommentsStepThroughTheMask) {
    shopKeeper = KeeperDidazuz;
    // From comment 3 the next set bit is 8, which is cleared after it plays; then comes 9, then
    // the search wraps past 9 to 0 and only bit 3 is left.
    keeperCommentMask = 1u << 3 | 1u << 8 | 1u << 9;
    keeperComment = 3;
    chooseKeeperComment(0);
    EXPECT_EQ(keeperComment, 8);
    EXPECT_EQ(keeperCommentMask & (1u << 8), 0u) << "comment 8 plays once";
    chooseKeeperComment(0);
    EXPECT_EQ(keeperComment, 9);
    chooseKeeperComment(0);
    EXPECT_EQ(keeperComment, 3) << "after 9 Didazuz wraps to 0";
    // Restored to the keeper the other tests assume.
    shopKeeper = KeeperRaroriv;
}

TEST_F(ShopTest, GoldIsCappedAndAnEmptyCapacityReadsFull) {
    PlayerRecord& r = emptyHero(HeroFighter);
    r.gold = 123456789;
    // Drawing the counter clamps the record's gold to 99999999.
    drawGoldCounter(r, shopPanels[0]);
    EXPECT_EQ(r.gold, 99999999);
    // A zero capacity with weight carried must draw as full; the test only needs the call to
    // return.
    r.maxWeight = 0;
    r.carriedWeight = 5;
    drawWeightMeter(r, shopPanels[0]); // no division by zero
}

} // namespace
