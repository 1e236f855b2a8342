#pragma once
// The hero screens that share a player's statsPanels record: the character sheet (mode 0),
// the quest list (1), the level-up's ability and feat pages with the close sequence (2) and
// the feat page inside the inventory (3).
#include <cstdint>

enum LevelUpScreenMode : int32_t {
    ScreenSheet = 0,
    ScreenQuests = 1,
    ScreenLevelUp = 2,
    ScreenFeats = 3,
};

void runLevelUpScreen(int32_t player, int32_t mode);
// The detail box's next-rank line of a feat row.
void drawNextRankInfo(int32_t row, int32_t player, int32_t xOffset);
// The text the next-rank line shows (value and unit key; both empty for no line); what
// drawNextRankInfo draws, for the tests.
struct NextRankText {
    char16_t value[128];
    const char* unitKey;
};
NextRankText nextRankText(int32_t row, int32_t player);
// One "label  number" line of the sheet: y = 270 + 17 x line.
void drawStatLine(int32_t player, const char16_t* label, int32_t value, int32_t line, bool leftAligned,
                  bool levelUpLayout);

// The sheet's attack and damage: the current weapon set's weapon (bare hands 1-2), the
// strength modifier and close quarters on the melee set, dexterity on the ranged set; the
// drow hero's damage is its own.
struct SheetCombat {
    int32_t attack;
    int32_t damageLow, damageHigh;
};
SheetCombat sheetCombat(int32_t player);
// "StatNextLevel"'s threshold: ExperienceTable[level] with the level held to 0..40.
int32_t sheetNextLevelExperience(int32_t player);
