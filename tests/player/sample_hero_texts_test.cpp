// The sample installation's texts hold every key the hero screens look up, for all four
// classes: the feat catalogue the level-up screen lists, the spells a slot can hold with their
// damage lines (the spell scroll), the next-rank lines, and the ability page, feat page,
// character sheet and quest page drawn for each class. A failure names the missing keys.
#include "player_fixture.h"

#include "engine/text_table.h"
#include "frontend/item_panel.h"
#include "frontend/level_up.h"
#include "frontend/level_up_screen.h"
#include "frontend/spell_scroll.h"
#include "input/pad_state.h"
#include "player/hero_stats.h"
#include "player/item_names.h"
#include "player/items.h"
#include "tests/support/testing/sample_text_table.h"

#include <cstring>

namespace {

class SampleHeroTextsTest : public PlayerRulesTest {
protected:
    void SetUp() override {
        PlayerRulesTest::SetUp();
        std::memset(statsPanels, 0, sizeof statsPanels);
        padStates[0] = PadState{};
        abilityChosen = 0;
    }
    void TearDown() override {
        padStates[0] = PadState{};
        abilityChosen = 0;
        std::memset(statsPanels, 0, sizeof statsPanels);
        PlayerRulesTest::TearDown();
    }

    // The rows of a class in the feat table the screens read, up to "END".
    static int featRows(int heroClass) {
        int n = 0;
        while (n < kFeatRows && std::strcmp(featTable[heroClass][n].nameKey, "END") != 0) ++n;
        return n;
    }
    PlayerRecord& heroOfClass(int heroClass, int level) {
        PlayerRecord& r = emptyHero(heroClass);
        for (int a = 0; a < 6; ++a) r.baseAbilities[a] = r.startingAbilities[a] = 10;
        r.level = r.earnedLevel = int8_t(level);
        recomputePlayerStats();
        return r;
    }
    // One frame of a page with the cursor on a row.
    static void page(int mode, int row) {
        statsPanels[0].cursorRow = row;
        statsPanels[0].scrollOffset = 0;
        runLevelUpScreen(0, mode);
    }

    static constexpr const char* kClasses[kHeroClasses] = {"archer", "sorceress", "fighter", "drow"};
};

// Every item type's name, as the item lists and the pick-up messages format it.
TEST_F(SampleHeroTextsTest, EveryItemTypeHasItsNoun) {
    testsupport::SampleTextTable texts;
    for (int type = 0; type < kItemTypeCount && itemTypeTable[type].name; ++type) {
        ItemInstance item{};
        item.type = int16_t(type);
        item.count = 1;
        char16_t name[kItemNameUnits + 4];
        formatItemName(item, name, kItemNameUnits);
    }
    EXPECT_TRUE(texts.missing().empty()) << "missing from the sample's texts:\n" << testsupport::keyLines(texts.missing());
}

TEST_F(SampleHeroTextsTest, EveryFeatOfEveryClassHasItsNameDescriptionAndNextRankLine) {
    testsupport::SampleTextTable texts;
    for (int c = 0; c < kHeroClasses; ++c) {
        SCOPED_TRACE(kClasses[c]);
        PlayerRecord& r = heroOfClass(c, 2);
        const int n = featRows(c);
        ASSERT_GT(n, 0);
        for (int row = 0; row < n; ++row) {
            const FeatRow& f = featTable[c][row];
            lookupText(f.nameKey);
            lookupText(f.descriptionKey);
            // Every rank's next-rank line: its formatted text and its unit.
            for (int rank = 0; rank < f.maximumRank; ++rank) {
                r.featLevels[row] = int8_t(rank);
                const NextRankText t = nextRankText(row, 0);
                if (t.unitKey) lookupText(t.unitKey);
            }
            r.featLevels[row] = 0;
        }
    }
    EXPECT_TRUE(texts.missing().empty()) << "missing from the sample's texts:\n" << testsupport::keyLines(texts.missing());
}

TEST_F(SampleHeroTextsTest, EverySpellASlotCanHoldHasItsNameAndDamageLine) {
    testsupport::SampleTextTable texts;
    PlayerRecord& r = heroOfClass(HeroSorceress, 2);
    auto walk = [&](const SpellSlot* slots) {
        for (const SpellSlot* s = slots; std::strcmp(s->key, "END") != 0 && s->key[0]; ++s) {
            if (s->id == kPassiveFeatId) continue; // a passive feat never takes a slot
            SCOPED_TRACE(s->key);
            lookupText(s->key);
            lookupText(spellDamageLine(0, *s).key);
        }
    };
    walk(spellTemplates);
    walk(ScrollSpellTable);
    // Lightning at its second rank shows as chain lightning.
    const int lightning = featRowOf(0, Feat::Lightning);
    ASSERT_GE(lightning, 0);
    r.featLevels[lightning] = 2;
    for (const SpellSlot* s = spellTemplates; std::strcmp(s->key, "END") != 0; ++s)
        if (s->featBit == Feat::Lightning) {
            r.spells[0] = *s;
            lookupText(spellDamageLine(0, *s).key);
        }
    lookupText("chainlightning_name");
    EXPECT_TRUE(texts.missing().empty()) << "missing from the sample's texts:\n" << testsupport::keyLines(texts.missing());
}

TEST_F(SampleHeroTextsTest, EveryPageOfTheLevelUpScreenAndTheSheetForEveryClass) {
    testsupport::SampleTextTable texts;
    for (int c = 0; c < kHeroClasses; ++c) {
        SCOPED_TRACE(kClasses[c]);
        // Every fourth level: the ability page, the cursor on each of the six abilities.
        PlayerRecord& r = heroOfClass(c, 4);
        abilityChosen = 0;
        for (int line = 0; line < 6; ++line) page(ScreenLevelUp, line);
        // Then the feat page with none, one and more points, the cursor on every row, on the
        // level-up screen and in the inventory's feat tab.
        r.level = 5;
        const int n = featRows(c);
        for (int points : {0, 1, 3})
            for (int mode : {int(ScreenLevelUp), int(ScreenFeats)})
                for (int row = 0; row < n; ++row) {
                    r.featPoints = points;
                    page(mode, row);
                }
        // A row whose feat needs another one first explains that.
        featTable[c][0].prerequisiteMask = int32_t(1u << 31);
        page(ScreenLevelUp, 0);
        featTable[c][0].prerequisiteMask = 0;
        // The character sheet and the quest page without quests.
        page(ScreenSheet, 0);
        page(ScreenQuests, 0);
    }
    EXPECT_TRUE(texts.missing().empty()) << "missing from the sample's texts:\n" << testsupport::keyLines(texts.missing());
}

} // namespace
