// Potions picked, booked and spent; the recall's trip to the hub and back.
#include "player_fixture.h"

#include "play/play_state.h"
#include "player/hero_world.h"
#include "player/potions.h"
#include "player/recall.h"
#include "script/game_vars.h"
#include "play/story_flags.h"
#include "engine/engine_hooks.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "frontend/front_end_hooks.h"
#include "frontend/hud.h"
#include "frontend/message_box.h"
#include "input/pad_state.h"
#include "tests/support/uni_builder.h"

#include <cstring>
#include <string>

namespace {

// Value returned by the levelFlags hook that PotionTest installs; each recall case sets it before
// running updateRecall.
uint32_t recallLevelFlags = 0;

// On top of the base set-up, this resets the game variables, clears the HUD timers and installs a
// levelFlags hook. TearDown puts the earlier hero-world hooks back and zeroes the recall globals,
// so recall state cannot leak into the next test.
class PotionTest : public PlayerRulesTest {
protected:
    void SetUp() override {
        PlayerRulesTest::SetUp();
        resetGameVarsForNewGame();
        std::memset(hudIndicatorTimers, 0, sizeof hudIndicatorTimers);
        HeroWorldHooks h{};
        h.levelFlags = [] { return recallLevelFlags; };
        // The hooks that were replaced are kept so that TearDown can restore them exactly.
        previous = setHeroWorldHooks(h);
    }
    void TearDown() override {
        setHeroWorldHooks(previous);
        recallCountdown = 0;
        recallArrival = recallSecondFlag = 0;
        nextLevelName[0] = 0;
        PlayerRulesTest::TearDown();
    }
    // A hero with 100 hit points, 40 mana, missing the given amounts, and potions.
    PlayerRecord& hero(float missingHp, float missingMana, const std::vector<std::string>& potions) {
        // Each descriptor is added as its own item, so a repeated name ends up stacked or in
        // separate entries, as addItemToInventory decides.
        PlayerRecord& r = emptyHero(0);
        r.maxHitPoints = 100;
        r.hitPoints = 100 - missingHp;
        r.maxMana = 40;
        r.mana = 40 - missingMana;
        for (const std::string& p : potions) give(0, p.c_str());
        return r;
    }
    // Sums the counts of every magic-bag entry whose type name matches, so split stacks are
    // counted together; the result is 0 when there is none.
    int units(const char* name) {
        int n = 0;
        const InventoryBag& b = playerRecords[0].bags[BagMagic];
        for (int i = 0; i < b.count; ++i)
            if (std::strcmp(itemTypeOf(&b.items[i])->name, name) == 0) n += b.items[i].count;
        return n;
    }
    HeroWorldHooks previous{};
};

TEST_F(PotionTest, TheAutomaticChoiceFollowsWhatIsMissing) {
    struct Case {
        float missing;
        std::vector<std::string> potions;
        const char* drunk; // null: nothing drunk
    } cases[] = {
        {0, {"healingpotion", "leshealingpotion"}, nullptr},
        {20, {"healingpotion", "leshealingpotion"}, "healingpotion"},
        {10, {"healingpotion", "leshealingpotion"}, "leshealingpotion"},
        {40, {"exhealingpotion", "healingpotion"}, "exhealingpotion"},
        {40, {"healingpotion"}, "healingpotion"},
        {5, {"exhealingpotion"}, "exhealingpotion"},
    };
    // Each case rebuilds the record with emptyHero, which wipes the bags and the booked healing
    // left by the previous case.
    for (const Case& c : cases) {
        PlayerRecord& r = hero(c.missing, 0, c.potions);
        std::map<std::string, int> before;
        for (const std::string& p : c.potions) before[p] = units(p.c_str());
        // Kind 0 lets drinkPotion choose. In the table, 20 missing picks the normal potion and 10
        // missing picks the lesser one, while a lone potion is drunk for any nonzero loss.
        drinkPotion(0, 0);
        for (const std::string& p : c.potions) {
            const int spent = before[p] - units(p.c_str());
            EXPECT_EQ(spent, c.drunk && p == c.drunk ? 1 : 0) << c.missing << " " << p;
        }
        // A drink is also detected by the booked heal time becoming positive.
        EXPECT_EQ(r.healTime > 0, c.drunk != nullptr) << c.missing;
    }
}

TEST_F(PotionTest, BookedAmountsStackButNeverPassTheMaximum) {
    PlayerRecord& r = hero(90, 0, {"exhealingpotion", "exhealingpotion", "exhealingpotion"});
    drinkPotion(0, 0);
    // 17.5 % of the maximum a second: a strong potion books 63 points.
    EXPECT_NEAR(r.healTime * r.healPerFrame * 60.0f, 63.0f, 0.01f);
    drinkPotion(0, 0);
    // The second strong potion would add another 63 points, making 126 outstanding. Instead, the
    // booked healing plus the current 10 hit points is held at the maximum of 100.
    EXPECT_NEAR(r.healTime * r.healPerFrame * 60.0f + r.hitPoints, 100.0f, 0.01f);
    // Capped again, whatever the projection's rounding let through.
    drinkPotion(0, 0);
    EXPECT_LE(r.healTime * r.healPerFrame * 60.0f + r.hitPoints, 100.0f + 0.01f);
    // Booked up to the maximum exactly: no more is drunk.
    r.healTime = 90.0f / (r.healPerFrame * 60.0f);
    const int left = units("exhealingpotion");
    drinkPotion(0, 0);
    EXPECT_EQ(units("exhealingpotion"), left);
}

TEST_F(PotionTest, LastUnitEmptiesItsEntryAndFewLeftFlashes) {
    PlayerRecord& r = hero(0, 30, {"lesrejuvpotion"});
    ASSERT_EQ(r.bags[BagMagic].count, 1);
    // Kind 1 drinks a rejuvenation potion. Spending the only unit removes its bag entry, and the
    // rejuvenation count goes to 0.
    drinkPotion(0, 1);
    EXPECT_EQ(r.bags[BagMagic].count, 0);
    EXPECT_EQ(rejuvPotionCount[0], 0);
    EXPECT_EQ(hudIndicatorTimers[0][5], 0); // none left: no flash
    hero(0, 30, {"rejuvpotion", "rejuvpotion", "rejuvpotion"});
    drinkPotion(0, 1);
    // Three units leave two after the drink, and the timer at index 5 is set to 240.
    EXPECT_EQ(rejuvPotionCount[0], 2);
    EXPECT_EQ(hudIndicatorTimers[0][5], 240);
    // No potion at all: the empty counter.
    hero(50, 0, {});
    // Healing requested with an empty magic bag sets the timer at index 1 to 120.
    drinkPotion(0, 0);
    EXPECT_EQ(hudIndicatorTimers[0][1], 120);
}

TEST_F(PotionTest, ExplicitKindsAndTheFirstDrinkHintOnce) {
    hero(50, 0, {"healingpotion", "healingpotion"});
    drinkPotion(0, 4); // strong: not in the bag
    EXPECT_EQ(units("healingpotion"), 2);
    EXPECT_EQ(getGameVar("PLAY_firstDrink"), 1);
    const size_t boxes = hookLog().events.size();
    EXPECT_GE(boxes, 1u);
    drinkPotion(0, 3); // normal
    EXPECT_EQ(units("healingpotion"), 1);
    // The first call logged the hint even though it drank nothing, and the second call, which does
    // drink, adds no event.
    EXPECT_EQ(hookLog().events.size(), boxes); // the hint came once
    // A dead hero drinks nothing.
    playerRecords[0].hitPoints = 0;
    drinkPotion(0, 3);
    EXPECT_EQ(units("healingpotion"), 1);
}

TEST_F(PotionTest, TheFirstDrinksHintNamesThePlayersHealthAndManaButtons) {
    // The text table holds only the two keys the hint reads. Each %c in the body is replaced by a
    // button glyph, one per action.
    clearTextTable();
    const std::vector<uint8_t> texts = testsupport::UniBuilder()
                                           .add("HelpfulHint", "Hint")
                                           .add("TutPotionUseBody", "Heal with %c, mana with %c.")
                                           .build();
    insertTexts(texts.data(), int32_t(texts.size()));
    // Starting from the current hooks keeps the levelFlags hook and only adds the glyph lookup.
    HeroWorldHooks h = heroWorld();
    h.buttonGlyph = lookupButtonRemap;
    setHeroWorldHooks(h);
    // The real front-end hooks replace the recorder here, so the result is read from
    // playerMessageBox and not from the hook log.
    installFrontEndHooks();
    resetPadBindings();
    padActionMasks[0][ActHealth] = 64;   // glyph 127
    padActionMasks[0][ActMana] = 2048;   // glyph 131
    // Cleared beforehand, so a value of 1 afterwards can only come from this drink.
    playerMessageBox[0].showing = 0;
    hero(50, 0, {"healingpotion"});
    drinkPotion(0, 3);
    EXPECT_EQ(playerMessageBox[0].showing, 1);
    EXPECT_EQ(std::u16string(playerMessageBox[0].title), u"Hint");
    EXPECT_EQ(std::u16string(playerMessageBox[0].body), u"Heal with \u007f, mana with \u0083.");
    playerMessageBox[0].showing = 0;
    // Pad bindings, engine hooks and texts are global, and the fixture's TearDown does not reset
    // them, so this test does it itself.
    resetPadBindings();
    resetEngineHooks();
    clearTextTable();
}

TEST_F(PotionTest, RecallGoesToTheActHubAndBack) {
    emptyHero(0);
    playerRecords[0].hitPoints = 10;
    // This position is what the recall stores: it is checked through recallPosition.y and later
    // through recallPositions[0].x.
    heroes[0].position = Vec3{12, 34, 5};
    struct Case {
        uint32_t flags;
        int32_t metSley;
        const char* want;   // next level
        uint8_t arriveInHub;
    } cases[] = {
        {0x80000, 0, "tavern", 1},
        {0x100000, 0, "minecamp", 1},
        {0x200000, 1, "swamp1", 1},
        {0x200000, 0, "", 0},
        {0, 0, "", 1},
    };
    // Every case starts in the level "ruins" and runs 60 updates against a countdown of 60.
    for (const Case& c : cases) {
        std::snprintf(currentLevelName, sizeof currentLevelName, "%s", "ruins");
        nextLevelName[0] = 0;
        recallSecondFlag = 0;
        recallLevelFlags = c.flags;
        // With the same flags, the met-once variable decides the case. A value of 1 sends the hero
        // to swamp1, while 0 requests no level and leaves recallSecondFlag at 0.
        setGameVar("SLEY_MetOnce", c.metSley);
        recallCountdown = 60;
        for (int f = 0; f < 60; ++f) updateRecall();
        EXPECT_STREQ(nextLevelName, c.want) << std::hex << c.flags;
        EXPECT_EQ(recallSecondFlag, c.arriveInHub) << std::hex << c.flags;
        // Whatever the destination, the level being left and the hero's position are stored in the
        // record.
        EXPECT_STREQ(playerRecords[0].recallLevelName, "ruins");
        EXPECT_EQ(playerRecords[0].recallPosition.y, 34.0f);
    }
    // From a hub: back to the stored level at the stored positions.
    std::snprintf(currentLevelName, sizeof currentLevelName, "%s", "tavern");
    nextLevelName[0] = 0;
    recallCountdown = 60;
    for (int f = 0; f < 60; ++f) updateRecall();
    EXPECT_STREQ(nextLevelName, "ruins");
    EXPECT_EQ(recallArrival, 1);
    EXPECT_EQ(recallPositions[0].x, 12.0f);
    // A hub with nothing stored asks for nothing.
    for (const char* stored : {"None", ""}) {
        std::snprintf(playerRecords[0].recallLevelName, 32, "%s", stored);
        nextLevelName[0] = 0;
        recallArrival = 0;
        recallCountdown = 60;
        for (int f = 0; f < 60; ++f) updateRecall();
        EXPECT_STREQ(nextLevelName, "") << stored;
        EXPECT_EQ(recallArrival, 0) << stored;
    }
}

TEST_F(PotionTest, RecallGlowsAndStopsForCutScenesAndTheDead) {
    emptyHero(0);
    playerRecords[0].hitPoints = 10;
    std::snprintf(currentLevelName, sizeof currentLevelName, "%s", "ruins");
    recallLevelFlags = 0x80000;
    recallCountdown = 60;
    // The first update with flags set starts the glow: fade rate 0.05 and 255 in hand[2].
    updateRecall();
    EXPECT_FLOAT_EQ(castGlow[0].fadeRate, 0.05f);
    EXPECT_EQ(castGlow[0].hand[2], 255);
    cutScenePlaying = 1;
    // With a cut scene playing for the remaining 59 updates, the countdown still ends at 0, but no
    // level is requested and the fade rate drops to 0.
    for (int f = 0; f < 59; ++f) updateRecall();
    cutScenePlaying = 0;
    EXPECT_EQ(recallCountdown, 0);
    EXPECT_STREQ(nextLevelName, "");
    EXPECT_EQ(castGlow[0].fadeRate, 0.0f);
    playerRecords[0].hitPoints = 0;
    // With a countdown of 1, the final update for a dead hero requests no level.
    recallCountdown = 1;
    updateRecall();
    EXPECT_STREQ(nextLevelName, "");
}

} // namespace
