// The level-up period and its pages: which page comes first, the close sequence, the stage
// light, feat purchases and their refusals, the next-rank lines and the character sheet.
#include "player_fixture.h"

#include "engine/demon.h"
#include "engine/text_table.h"
#include "frontend/front_end_flags.h"
#include "frontend/message_box.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/experience.h"
#include "player/hero_stats.h"
#include "frontend/item_panel.h"
#include "frontend/level_up.h"
#include "frontend/level_up_screen.h"
#include "input/pad_state.h"
#include "render/light_grid.h"
#include "tests/player/pasted_tables.h"
#include "tests/support/uni_builder.h"
#include "engine/font/font_format.h"
#include "engine/font/text.h"
#include "render/draw_list.h"
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <memory>

#include <sstream>

namespace {

// Scans the demon table for a row running runStatsDemon; the tests use this as the sign that a
// level-up period is live.
bool statsTaskRunning() {
    for (int i = 0; i < demonTable.count; ++i)
        if (demonTable.rows[i].routine == runStatsDemon) return true;
    return false;
}

class LevelUpTest : public PlayerRulesTest {
protected:
    // Clears the panels, pad 0, the input lock, both message boxes and the sell flag. It sets
    // levelUpPlayer to -1, meaning no period is open, and zeroes the light saves.
    void SetUp() override {
        PlayerRulesTest::SetUp();
        std::memset(statsPanels, 0, sizeof statsPanels);
        padStates[0] = PadState{};
        inputLockFrames = 0;
        playerMessageBox[0].showing = hudMessageBox.showing = 0;
        sellPending[0] = 0;
        levelUpPlayer = -1;
        screenSceneLightSaves = 0;
    }
    void TearDown() override {
        // Closes any period a test left open, then drops the stats task and clears the lock and
        // pad, so the next test starts with no pause or input lock.
        if (levelUpPlayer >= 0) closeLevelUp(levelUpPlayer);
        removeDemon(runStatsDemon);
        inputLockFrames = 0;
        padStates[0] = PadState{};
        PlayerRulesTest::TearDown();
    }
    // Sets all six base and starting abilities to 10, puts earnedLevel one above level so that
    // startLevelUp has a level to grant, then recomputes the stats from these values.
    PlayerRecord& hero(int heroClass, int level) {
        PlayerRecord& r = emptyHero(heroClass);
        for (int a = 0; a < 6; ++a) r.baseAbilities[a] = r.startingAbilities[a] = 10;
        r.level = int8_t(level);
        r.earnedLevel = int8_t(level + 1);
        recomputePlayerStats();
        return r;
    }
    // One frame of the level-up screen with these pressed buttons.
    void press(uint32_t pressed, int mode = ScreenLevelUp) {
        // The press is cleared after the frame, so a later frame sees no new press unless it
        // passes one.
        padStates[0].pressed = pressed;
        runLevelUpScreen(0, mode);
        padStates[0].pressed = 0;
    }
};

TEST_F(LevelUpTest, EveryFourthLevelShowsTheAbilityPageFirst) {
    PlayerRecord& r = hero(HeroFighter, 7);
    r.featPoints = 10;
    screenOpen = 1;
    // Starting the period raises the level from 7 to 8, pauses the menu and the modal flag, and
    // starts the stats task.
    startLevelUp(0);
    EXPECT_EQ(r.level, 8);
    EXPECT_EQ(levelUpPlayer, 0);
    EXPECT_TRUE(statsTaskRunning());
    EXPECT_EQ(menuPaused, 1);
    EXPECT_EQ(modalPauseFlag, 1);
    // At level 8 the first accept raises strength, the cursor's row, from 10 to 11 and spends no
    // feat points.
    press(kPadAcceptMask); // the ability page: strength, the cursor's line
    EXPECT_EQ(r.baseAbilities[AbilitySTR], 11);
    EXPECT_EQ(abilityChosen, 1);
    EXPECT_EQ(r.featPoints, 10) << "no feat bought on the ability page";
    press(kPadAcceptMask); // now the feat page: row 0
    EXPECT_LT(r.featPoints, 10);
    EXPECT_EQ(r.baseAbilities[AbilitySTR], 11);

    // Level 2: straight to the feat page.
    closeLevelUp(0);
    // Cleared so the presses of the level-2 run are read rather than swallowed by the lock.
    inputLockFrames = 0; // the close locks the buttons for 60 frames
    PlayerRecord& second = hero(HeroFighter, 1);
    second.featPoints = 10;
    startLevelUp(0);
    EXPECT_EQ(second.level, 2);
    press(kPadAcceptMask);
    EXPECT_EQ(second.baseAbilities[AbilitySTR], 10);
    EXPECT_LT(second.featPoints, 10);
}

TEST_F(LevelUpTest, BackClosesOnTheNextFrameAndTheNextLevelIsOfferedAtOnce) {
    PlayerRecord& r = hero(HeroFighter, 1);
    r.earnedLevel = 2;
    // The hero is at level 1 with 2 earned; startLevelUp makes it level 2, and this experience
    // already meets the threshold for the level after.
    r.experience = ExperienceTable[2]; // enough for the next level already
    screenOpen = 1;
    startLevelUp(0);
    // Cancel only moves the panel to state 2; the stats task survives this frame.
    press(kPadCancelMask);
    EXPECT_EQ(statsPanels[0].panelState, 2);
    EXPECT_TRUE(statsTaskRunning()) << "the close runs on the next frame";
    press(0);
    EXPECT_FALSE(statsTaskRunning());
    EXPECT_EQ(levelUpPlayer, -1);
    EXPECT_EQ(screenOpen, 0);
    EXPECT_EQ(inputLockFrames, 60);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_EQ(modalPauseFlag, 0);
    // Because the experience already reaches the next threshold, the close raises earnedLevel from
    // 2 to 3.
    EXPECT_EQ(r.earnedLevel, 3) << "the next level is granted by the close";
    EXPECT_GT(r.earnedLevel, r.level);
}

TEST_F(LevelUpTest, MagicMissileCostsFollowTheLevel) {
    struct Case {
        int from;
        float cost;
    };
    // Going from level 1 costs 4, from level 2 costs 6, and from level 8 onward the cost stays at
    // 12.
    for (const Case c : {Case{1, 4}, Case{2, 6}, Case{8, 12}, Case{9, 12}, Case{30, 12}}) {
        PlayerRecord& r = hero(HeroSorceress, c.from);
        r.spells[3].id = 1;
        r.spells[3].featBit = Feat::MagicMissile;
        // The 99 only proves that startLevelUp rewrites the cost from the level.
        r.spells[3].manaCost = 99;
        startLevelUp(0);
        EXPECT_EQ(r.spells[3].manaCost, c.cost) << c.from;
        closeLevelUp(0);
    }
}

TEST_F(LevelUpTest, TheStageLightIsFreedOrAbsent) {
    hero(HeroFighter, 1);
    const int32_t before = lightsInGrid;
    startLevelUp(0);
    // Starting the period adds one light to the grid; closing frees it and restores the count.
    ASSERT_NE(levelUpLight, nullptr);
    EXPECT_EQ(lightsInGrid, before + 1);
    EXPECT_EQ(levelUpLight->colour[0], 51);
    EXPECT_FLOAT_EQ(levelUpLight->radius, 240.0f);
    closeLevelUp(0);
    EXPECT_EQ(levelUpLight, nullptr);
    EXPECT_EQ(lightsInGrid, before);

    auto* saved = levelUpLightAllocate;
    // The captureless lambda converts to the hook's function pointer and makes every allocation
    // fail.
    levelUpLightAllocate = [](unsigned long) -> void* { return nullptr; };
    startLevelUp(0);
    EXPECT_EQ(levelUpLight, nullptr);
    EXPECT_TRUE(statsTaskRunning()) << "the rest runs unchanged";
    closeLevelUp(0);
    // Restores the allocator so later tests get real lights.
    levelUpLightAllocate = saved;
}

TEST_F(LevelUpTest, FeatPurchasesAndRefusals) {
    PlayerRecord& r = hero(HeroSorceress, 1);
    const int fireball = featRowOf(0, Feat::Fireball);
    ASSERT_GE(fireball, 0);
    statsPanels[0].cursorRow = fireball;
    // Each cursor placement in these tests moves scrollOffset with the row, 22 per row.
    statsPanels[0].scrollOffset = 22 * fireball;
    // No points: nothing is bought.
    r.featPoints = 0;
    press(kPadAcceptMask, ScreenFeats);
    EXPECT_EQ(r.featLevels[fireball], 0);
    // A purchase costs featCost and fills a slot.
    r.featPoints = 50;
    // The cost is read before the press, so the expected balance is 50 minus the cost of rank 1.
    const int cost = featCost(0, fireball);
    press(kPadAcceptMask, ScreenFeats);
    EXPECT_EQ(r.featPoints, 50 - cost);
    EXPECT_EQ(r.featLevels[fireball], 1);
    EXPECT_NE(r.learnedFeats & Feat::Fireball, 0u);
    // A new spell with all 15 slots used: refused, nothing spent.
    const int cone = featRowOf(0, Feat::ConeOfCold);
    ASSERT_GE(cone, 0);
    // Slots with a negative id count as empty; giving each of them id 2 leaves no slot free.
    for (SpellSlot& s : r.spells)
        if (s.id < 0) s.id = 2;
    statsPanels[0].cursorRow = cone;
    statsPanels[0].scrollOffset = 22 * cone;
    const int points = r.featPoints;
    press(kPadAcceptMask, ScreenFeats);
    EXPECT_EQ(r.featPoints, points);
    EXPECT_EQ(r.featLevels[cone], 0);
    EXPECT_EQ(r.learnedFeats & Feat::ConeOfCold, 0u);
    // A maxed row asks nothing and buys nothing.
    const int missile = featRowOf(0, Feat::MagicMissile);
    // Puts the missile row at the sorceress catalogue's maximum rank.
    r.featLevels[missile] = int8_t(featTable[HeroSorceress][missile].maximumRank);
    statsPanels[0].cursorRow = missile;
    statsPanels[0].scrollOffset = 22 * missile;
    press(kPadAcceptMask, ScreenFeats);
    EXPECT_EQ(r.featPoints, points);
}

// Rows of the pasted next-rank table: feat bit, rank, the value text and the unit key.
struct RankRow {
    int bit;
    int rank;
    std::string value;
    std::string unit;
};

// Splits each non-blank line of kNextRankRows on '|' into four cells. Bit and rank go through
// stoi, which throws on a non-numeric cell. Value and unit lose surrounding spaces.
std::vector<RankRow> pastedRankRows() {
    std::vector<RankRow> rows;
    std::istringstream in(kNextRankRows);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream cells(line);
        std::string bit, rank, value, unit;
        std::getline(cells, bit, '|');
        std::getline(cells, rank, '|');
        std::getline(cells, value, '|');
        std::getline(cells, unit, '|');
        auto trim = [](std::string s) {
            // A cell of only spaces empties here, and the second erase then starts at npos + 1,
            // which is 0, leaving it empty.
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        rows.push_back({std::stoi(bit), std::stoi(rank), trim(value), trim(unit)});
    }
    return rows;
}

TEST_F(LevelUpTest, NextRankLinesMatchThePastedTable) {
    clearTextTable();
    // Registers every text key the next-rank lines use, so each value and unit resolves to a known
    // string.
    const std::vector<uint8_t> texts = testsupport::UniBuilder()
                                           .add("damagePerSecond", "%d/s")
                                           .add("LongerDuration", "+%d")
                                           .add("LongersDuration", "+%d more")
                                           .add("Arrows", "%d arrows")
                                           .add("meteor_explain", "%d-%d each")
                                           .add("SpeedIncreases", "faster")
                                           .add("chainlightning_name", "Chain")
                                           .add("lightning_name", "Lightning")
                                           .build();
    insertTexts(texts.data(), int32_t(texts.size()));
    const std::vector<RankRow> rows = pastedRankRows();
    // Guards against a pasted table that parses to nothing, which would pass the loop vacuously.
    ASSERT_GT(rows.size(), 30u);
    for (const RankRow& row : rows) {
        // Every class whose catalogue has the feat shows the same line.
        bool seen = false;
        for (int cls = 0; cls < kHeroClasses; ++cls) {
            PlayerRecord& r = hero(cls, 1);
            // hero(cls, 1) has just made player 0 this class, so featRowOf finds the row in that
            // class's catalogue or returns a negative index.
            const int index = featRowOf(0, Feat::bit(row.bit));
            if (index < 0) continue;
            seen = true;
            r.featLevels[index] = int8_t(row.rank);
            // Rows for bit 35 above rank 0 also need the Lightning feat learned before their line
            // is built.
            if (row.bit == 35 && row.rank > 0) r.learnedFeats |= Feat::Lightning;
            const NextRankText t = nextRankText(index, 0);
            std::string value;
            // Narrowing each char16_t to char is exact only for ASCII, which covers every
            // registered text.
            for (const char16_t* c = t.value; *c; ++c) value += char(*c);
            EXPECT_EQ(value, row.value) << "bit " << row.bit << " rank " << row.rank;
            // A null unit key is compared as an empty string.
            EXPECT_EQ(t.unitKey ? std::string(t.unitKey) : "", row.unit) << "bit " << row.bit;
        }
        // Fails any pasted row that no class catalogue contains.
        EXPECT_TRUE(seen) << "bit " << row.bit;
    }
    clearTextTable();
}

TEST_F(LevelUpTest, SheetAttackAndDamage) {
    PlayerRecord& r = hero(HeroFighter, 3);
    r.baseAbilities[AbilitySTR] = 14; // +2
    r.baseAbilities[AbilityDEX] = 16; // +3
    recomputePlayerStats();
    r.attackBonus = 12;
    // Bare hands on the melee set.
    r.currentWeaponSet = 0;
    SheetCombat c = sheetCombat(0);
    // Bare hands add the strength modifier to the attack bonus and to a base damage of 1 to 2.
    EXPECT_EQ(c.attack, 12 + 2);
    EXPECT_EQ(c.damageLow, 1 + 2);
    EXPECT_EQ(c.damageHigh, 2 + 2);
    // A weapon on each set, with close quarters on the melee set.
    ItemInstance* sword = give(0, "longsword+2");
    ItemInstance* bow = give(0, "shortbow+1");
    r.weaponSets[0] = 0;
    r.weaponSets[1] = 1;
    const int quarters = featRowOf(0, Feat::CloseQuarters);
    ASSERT_GE(quarters, 0);
    r.featLevels[quarters] = 2;
    int lo = 0, hi = 0;
    itemElementalDamageRange(*sword, &lo, &hi);
    c = sheetCombat(0);
    // Melee attack adds strength, the sword's +2 and the two close-quarters ranks. Damage is the
    // sword's elemental range plus two modifiers of 2.
    EXPECT_EQ(c.attack, 12 + 2 + 2 + 2);
    EXPECT_EQ(c.damageLow, lo + 2 + 2);
    EXPECT_EQ(c.damageHigh, hi + 2 + 2);
    r.currentWeaponSet = 1;
    itemElementalDamageRange(*bow, &lo, &hi);
    c = sheetCombat(0);
    // On the bow set the attack adds the bow's +1 and the dexterity modifier of 3. Damage is the
    // bow's range with nothing added.
    EXPECT_EQ(c.attack, 12 + 1 + 3);
    EXPECT_EQ(c.damageLow, lo);
    EXPECT_EQ(c.damageHigh, hi);
    // The drow's own damage.
    r.heroClass = HeroDrow;
    c = sheetCombat(0);
    // The drow's damage does not follow the equipped bow.
    EXPECT_EQ(c.damageLow, 2 + 28);
    EXPECT_EQ(c.damageHigh, 2 + 58);
    // The next level's threshold: entry 40 at level 40, and held there beyond.
    r.level = 40;
    // The index into ExperienceTable is held to 0 through 40, so levels above 40 read entry 40 and
    // negative levels read entry 0.
    EXPECT_EQ(sheetNextLevelExperience(0), ExperienceTable[40]);
    r.level = 100;
    EXPECT_EQ(sheetNextLevelExperience(0), ExperienceTable[40]);
    r.level = -3;
    EXPECT_EQ(sheetNextLevelExperience(0), ExperienceTable[0]);
}

} // namespace

namespace {

// The feat page and the quest page as queued: each text of the panel bucket, then of the top
// bucket the detail box's texts go to, with its colour.
class LevelUpPageTest : public LevelUpTest {
protected:
    // Writes the sample fonts into a fresh lump install and registers the page texts. It then
    // resets the draw list so that shown() sees only nodes queued by this test.
    void SetUp() override {
        LevelUpTest::SetUp();
        install = std::make_unique<testsupport::LumpInstall>(4 << 20, 7800);
        testsupport::LumpBuilder fonts;
        testsupport::addSampleFonts(fonts);
        install->writeLump("font.lmp", fonts);
        installTextItemHooks(); // wrapped texts are queued through the text hooks
        clearTextTable();
        texts = testsupport::UniBuilder()
                    .add("NoPoints", "none left")
                    .add("PointsLeft", "left")
                    .add("NoQuests", "No quests")
                    .add("lightning_name", "Bolt")
                    .add("lightning_desc", "Bolt desc")
                    .add("chainlightning_name", "Chain")
                    .add("chainlightning_desc", "Chain desc")
                    .add("FeatCost", "Cost")
                    .build();
        insertTexts(texts.data(), int32_t(texts.size()));
        resetDrawList();
    }
    void TearDown() override {
        resetDrawList();
        clearTextTable();
        install.reset();
        LevelUpTest::TearDown();
    }
    struct Shown {
        uint32_t colour;
        std::u16string text;
    };
    // Walks the panel bucket and then the detail bucket. It takes the font and colour from each
    // begin node and from colour nodes; both carry over from one bucket to the next. Glyph codes
    // become the font's characters through their low 11 bits, line breaks are dropped, and codes
    // outside the font's glyph count stay raw.
    std::vector<Shown> shown() {
        std::vector<Shown> out;
        const uint8_t* font = nullptr;
        uint32_t colour = 0;
        for (const int32_t bucket : {kPanelBucket, kDetailBucket})
        for (const DrawNode* n = drawBucketHead(bucket)->next; n; n = n->next) {
            if (n->type == kNodeTextBegin) font = n->font, colour = n->colour;
            if (n->type == kNodeTextColour) colour = n->colour;
            if (n->type != kNodeText16 || !n->text16) continue;
            std::u16string text;
            // A positive x0 caps how many characters are read; zero or below reads to the
            // terminator.
            for (const char16_t* p = n->text16; *p && (n->x0 <= 0 || p - n->text16 < n->x0); ++p) {
                if (*p >= kGlyphCodeBase && *p != kGlyphLineBreak && font && (*p & 0x7FF) < fontGlyphCount(font))
                    text += char16_t(fontGlyph(font, *p & 0x7FF).character);
                else if (*p != kGlyphLineBreak)
                    text += *p;
            }
            out.push_back({colour, text});
        }
        return out;
    }
    // Joins every shown text in brackets, with non-ASCII as '?', for failure messages.
    std::string dump() {
        std::string out;
        for (const Shown& s : shown()) {
            out += " [";
            for (char16_t c : s.text) out += c < 0x80 ? char(c) : '?';
            out += "]";
        }
        return out;
    }
    bool has(const std::u16string& text) {
        for (const Shown& s : shown())
            if (s.text == text) return true;
        return false;
    }
    std::unique_ptr<testsupport::LumpInstall> install;
    std::vector<uint8_t> texts;
};

TEST_F(LevelUpPageTest, NoPointsDimEveryRowAndAcceptBuysNothing) {
    PlayerRecord& r = hero(HeroSorceress, 1);
    r.featPoints = 0;
    press(kPadAcceptMask, ScreenFeats);
    // With zero points the count "0" is drawn ahead of the no-points text.
    EXPECT_TRUE(has(u"0 none left"));
    int rows = 0;
    for (const Shown& s : shown())
        for (int i = 0; i < kFeatRows && std::strcmp(featTable[HeroSorceress][i].nameKey, "END") != 0; ++i)
            if (s.text == std::u16string(lookupText(featTable[HeroSorceress][i].nameKey))) {
                EXPECT_EQ(s.colour, 0x40232323u) << featTable[HeroSorceress][i].nameKey;
                ++rows;
            }
    // More than five matched names keeps the colour check from passing on an empty page.
    EXPECT_GT(rows, 5);
    EXPECT_EQ(r.featLevels[0], 0);
}

TEST_F(LevelUpPageTest, TheLightningRowAtRanksOneAndTwo) {
    PlayerRecord& r = hero(HeroSorceress, 1);
    const int row = featRowOf(0, Feat::Lightning);
    ASSERT_GE(row, 0);
    ASSERT_EQ(featTable[HeroSorceress][row].maximumRank, 2);
    statsPanels[0].cursorRow = row;
    statsPanels[0].scrollOffset = 22 * row;
    struct Case {
        int rank;
        const char16_t* name;
        const char16_t* description;
        bool cost;
    };
    // At rank 1 the row shows the chain name and description with a cost. At rank 2, the maximum,
    // the name stays "Chain" but the description is the lightning one and no cost is shown.
    for (const Case& c : {Case{1, u"Chain", u"Chain desc", true}, Case{2, u"Chain", u"Bolt desc", false}}) {
        resetDrawList();
        r.featLevels[row] = int8_t(c.rank);
        press(0, ScreenFeats);
        EXPECT_TRUE(has(c.name)) << c.rank;
        EXPECT_FALSE(has(u"Bolt")) << c.rank;
        EXPECT_TRUE(has(c.description)) << c.rank << dump();  
        bool cost = false;
        // rfind at position 0 is a prefix test: any text starting with "Cost" counts.
        for (const Shown& s : shown()) cost = cost || s.text.rfind(u"Cost", 0) == 0;
        EXPECT_EQ(cost, c.cost) << "a maxed row shows no cost";
    }
}

TEST_F(LevelUpPageTest, AnEmptyQuestListShowsNoQuests) {
    PlayerRecord& r = hero(HeroFighter, 1);
    r.questCount = 0;
    press(0, ScreenQuests);
    EXPECT_TRUE(has(u"No quests"));
    // The title key resolves to "none left", which has() then finds.
    std::strcpy(r.quests[0].titleKey, "NoPoints");
    std::strcpy(r.quests[0].bodyKey, "left");
    r.questCount = 1;
    resetDrawList();
    press(0, ScreenQuests);
    EXPECT_FALSE(has(u"No quests"));
    EXPECT_TRUE(has(u"none left"));
}

} // namespace
