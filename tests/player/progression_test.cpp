/*
 * Checks stat recomputation, armour class, carried weight, feat lookup and cost, feat learning and
 * experience rules against fixed worked numbers. Each test builds its hero with emptyHero and sets
 * only the fields under test. It then calls one rule function for player 0 and compares the record
 * or the fixture's Player. Feat rows are positions in a per-class table filled in SetUp, so the
 * fighter's table lacks FlamingArrow even when that bit is learned.
 */
#include "player_fixture.h"

#include "player/experience.h"
#include "player/hero_stats.h"

namespace {

class ProgressionTest : public PlayerRulesTest {};

TEST_F(ProgressionTest, AbilityModifiersAndMaxima) {
    struct Case {
        int str, con, modStr, modCon, hitPoints;
    };
    const Case cases[] = {
        {9, 14, 0, 2, 14}, {7, 10, 0, 0, 12}, {13, 3, 1, 0, 12}, {18, 15, 4, 2, 14},
    };
    // Worked cases: STR 9 and CON 14 give modifiers 0 and 2 and 14 hit points, while STR 13 and
    // CON 3 give 1, 0 and 12. In every case the maximum weight is ten times strength and the
    // maximum mana is 10.
    for (const Case& c : cases) {
        PlayerRecord& r = emptyHero(0);
        // All six abilities start at 10, so only strength and constitution differ between cases.
        for (int a = 0; a < 6; ++a) r.baseAbilities[a] = r.startingAbilities[a] = 10;
        r.baseAbilities[AbilitySTR] = c.str;
        r.baseAbilities[AbilityCON] = c.con;
        recomputePlayerStats();
        EXPECT_EQ(heroes[0].abilityModifiers[AbilitySTR], c.modStr) << c.str;
        EXPECT_EQ(heroes[0].abilityModifiers[AbilityCON], c.modCon) << c.con;
        EXPECT_EQ(r.maxHitPoints, float(c.hitPoints));
        EXPECT_EQ(r.maxWeight, float(10 * c.str));
        EXPECT_EQ(r.maxMana, 10.0f);
    }
}

TEST_F(ProgressionTest, ItemAttributesAndFeatsRaiseTheNumbers) {
    PlayerRecord& r = emptyHero(1);
    for (int a = 0; a < 6; ++a) r.baseAbilities[a] = r.startingAbilities[a] = 12;
    r.earnedLevel = 3;
    // The ring raises intelligence and strength by 4 each, from 12 to 16, and leaves wisdom at 12.
    ItemInstance* ring = give(0, "ring+intelligence+strength+4");
    equipItem(0, ring, 1);
    r.featLevels[12] = 2; // Willpower row of the sorceress
    recomputePlayerStats();
    EXPECT_EQ(r.abilities[AbilityINT], 16);
    EXPECT_EQ(r.abilities[AbilitySTR], 16);
    EXPECT_EQ(r.abilities[AbilityWIS], 12);
    // The expected maximum mana adds up to 16 + 20 + 22 + 10 = 68.
    EXPECT_EQ(r.maxMana, 16.0f + 5 * 4 + 2 * 11 + 5 * 2);
    // The maximum weight follows the raised strength: 10 × 16 = 160.
    EXPECT_EQ(r.maxWeight, 160.0f);
}

TEST_F(ProgressionTest, ArmourClass) {
    PlayerRecord& r = emptyHero(2);
    for (int a = 0; a < 6; ++a) r.baseAbilities[a] = 10;
    r.baseAbilities[AbilityDEX] = 14;
    recomputePlayerStats();
    EXPECT_EQ(computeArmorClass(0), 12);
    // Clothes add nothing, even enchanted.
    equipItem(0, give(0, "clothesbody+3"), 1);
    EXPECT_EQ(computeArmorClass(0), 12);
    equipItem(0, give(0, "chainmail+2"), 1);
    // Chain mail adds 24 plus its +2, so the armour class goes from 12 to 38.
    EXPECT_EQ(computeArmorClass(0), 12 + 24 + 2);
    equipItem(0, give(0, "leatherboots+rusty"), 1);
    // Rusty boots add 2 and take 1 away, giving 39; the +3 ring then brings it to 42.
    EXPECT_EQ(computeArmorClass(0), 38 + 2 - 1);
    equipItem(0, give(0, "ring+protection+3"), 1);
    EXPECT_EQ(computeArmorClass(0), 39 + 3);
    ItemInstance* shield = give(0, "steelshield");
    equipItem(0, shield, 1);
    r.featLevels[14] = 2; // ShieldExpert
    r.featLevels[0] = 1;  // Dodge
    // Over the 42, the shield adds 4, ShieldExpert rank 2 adds 2 and Dodge rank 1 adds 1, for 49.
    EXPECT_EQ(computeArmorClass(0), 42 + 4 + 2 + 1);
    EXPECT_EQ(heroes[0].armour, 42 + 4) << "equipping stores the class it had then";
    // A bow in hand: the shield's bonus goes, ShieldExpert stays.
    r.weaponSets[1] = 0;
    ItemInstance* bow = give(0, "shortbow");
    equipItem(0, bow, 1);
    // The shield slot's expected value works out to 1003.
    EXPECT_EQ(r.equipment[SlotShield], 2000 - 1000 + 3);
    // Without the shield's 4, the armour class drops to 45.
    EXPECT_EQ(computeArmorClass(0), 42 + 2 + 1);
    // A defense weapon in the current set raises the base.
    r.currentWeaponSet = 0;
    ItemInstance* sword = give(0, "longsword+defense+3");
    equipItem(0, sword, 1);
    // With the defense sword the total is 12 + 42 − 10 + 4 + 2 + 1 = 51, which counts the shield's
    // 4 again.
    EXPECT_EQ(computeArmorClass(0), 12 + 42 - 10 + 4 + 2 + 1);
}

TEST_F(ProgressionTest, CarriedWeight) {
    PlayerRecord& r = emptyHero(0);
    give(0, "arrows");
    updateCarriedWeight(0);
    // Arrows alone weigh 3.75. ArcaneQuiver halves that to 1.875, and the elven modifier on the
    // same arrows halves it again to 0.9375.
    EXPECT_FLOAT_EQ(r.carriedWeight, 3.75f);
    r.featLevels[2] = 1; // ArcaneQuiver
    updateCarriedWeight(0);
    EXPECT_FLOAT_EQ(r.carriedWeight, 1.875f);
    r.bags[BagWeapons].items[0].modifiers |= ItemMod::Elven;
    updateCarriedWeight(0);
    EXPECT_FLOAT_EQ(r.carriedWeight, 0.9375f);
    give(0, "scalemail+elven");
    updateCarriedWeight(0);
    // The elven scale mail adds 15 on top of the arrows.
    EXPECT_FLOAT_EQ(r.carriedWeight, 0.9375f + 15);
}

TEST_F(ProgressionTest, FeatLevelLookup) {
    PlayerRecord& r = emptyHero(2);
    r.learnedFeats |= Feat::FlamingArrow;
    EXPECT_EQ(getFeatLevel(0, Feat::FlamingArrow), 0) << "not in the fighter's table";
    r.featLevels[8] = 3;
    EXPECT_EQ(getFeatLevel(0, Feat::Regeneration), 3);
    r.featLevels[8] = -1;
    // A stored level of -1 reads as 0, as do player 2 and player -1 while only one player exists.
    EXPECT_EQ(getFeatLevel(0, Feat::Regeneration), 0);
    EXPECT_EQ(getFeatLevel(2, Feat::Regeneration), 0);
    EXPECT_EQ(getFeatLevel(-1, Feat::Regeneration), 0);
    // raiseFeatLevel returns the level it found: -1 on the first raise. A request below the
    // current level returns 2 and leaves the level unchanged.
    EXPECT_EQ(raiseFeatLevel(0, Feat::Regeneration, 2), -1);
    EXPECT_EQ(r.featLevels[8], 2);
    EXPECT_EQ(raiseFeatLevel(0, Feat::Regeneration, 1), 2);
    EXPECT_EQ(r.featLevels[8], 2) << "never lowered";
}

TEST_F(ProgressionTest, FeatTableLayout) {
    // Each class's table ends with an END entry, at row 16, 20, 17 and 13 for classes 1, 0, 2 and
    // 3.
    EXPECT_STREQ(featTable[1][16].nameKey, "END");
    EXPECT_STREQ(featTable[0][20].nameKey, "END");
    EXPECT_STREQ(featTable[2][17].nameKey, "END");
    EXPECT_STREQ(featTable[3][13].nameKey, "END");
    EXPECT_EQ(featTable[1][17].hidden, 0xFF);
    EXPECT_EQ(featTable[1][17].maximumRank, 1);
    EXPECT_EQ(featTable[1][15].hidden, 0);
    EXPECT_EQ(featTable[0][5].value, 7.0f);
}

TEST_F(ProgressionTest, FeatCosts) {
    // Reads the cost of one row at ranks 0 to 4. The rows with base 5 and base 14 grow by 1, 2, 2
    // and 4, the base-2 row grows by 2 per rank, and the named rows follow their own schedules.
    auto costs = [&](int heroClass, int row) {
        emptyHero(heroClass);
        std::vector<int> out;
        for (int rank = 0; rank < 5; ++rank) {
            playerRecords[0].featLevels[row] = int8_t(rank);
            out.push_back(featCost(0, row));
        }
        return out;
    };
    EXPECT_EQ(costs(0, 8), (std::vector<int>{5, 6, 8, 10, 14}));   // base cost 5
    EXPECT_EQ(costs(0, 12), (std::vector<int>{2, 4, 6, 8, 10}));   // base cost 2
    EXPECT_EQ(costs(1, 6), (std::vector<int>{14, 15, 17, 19, 23})); // base cost 14
    EXPECT_EQ(costs(0, 6), (std::vector<int>{5, 7, 10, 14, 20}));  // multishot
    EXPECT_EQ(costs(0, 7), (std::vector<int>{1, 4, 8, 14, 20}));   // enchant arrows
    EXPECT_EQ(costs(1, 10), (std::vector<int>{12, 18, 24, 32, 40})); // morden's sword
    EXPECT_EQ(costs(1, 0), (std::vector<int>{1, 3, 5, 10, 18}));   // magic missile
    emptyHero(1);
    playerRecords[0].featLevels[2] = 1;
    // For class 1, row 2 at rank 1 costs 8, and row 9 costs 22 whether its level is 0 or -1.
    EXPECT_EQ(featCost(0, 2), 8);
    EXPECT_EQ(featCost(0, 9), 22);
    playerRecords[0].featLevels[9] = -1;
    EXPECT_EQ(featCost(0, 9), 22);
    playerCount = 2;
    emptyHero(0, 1);
    // Even with two players, player 2 is out of range, and row 64 costs 0 as well.
    EXPECT_EQ(featCost(2, 0), 0);
    EXPECT_EQ(featCost(0, 64), 0);
}

TEST_F(ProgressionTest, LearningFeats) {
    PlayerRecord& r = emptyHero(1);
    r.maxHitPoints = r.hitPoints = 20;
    r.maxMana = r.mana = 30;
    // The first MagicMissile fills slot 0 at a cost of 4. Learning it again doubles the cost to 8
    // in the same slot instead of taking slot 1.
    learnFeat(Feat::MagicMissile, 0);
    EXPECT_STREQ(r.spells[0].key, "magicmissile");
    EXPECT_EQ(r.spells[0].manaCost, 4.0f);
    learnFeat(Feat::MagicMissile, 0);
    EXPECT_EQ(r.spells[0].manaCost, 8.0f);
    EXPECT_EQ(r.spells[1].id, -1) << "no second slot";
    // BurningHands learned twice ends at 0.15 mana, in slot 1.
    learnFeat(Feat::BurningHands, 0);
    learnFeat(Feat::BurningHands, 0);
    EXPECT_FLOAT_EQ(r.spells[1].manaCost, 0.15f);
    // Toughness adds 3 to both maximum and current hit points, and only once. Willpower then adds
    // 5 mana, and Endurance raises the maximum weight from 0 to 15.
    learnFeat(Feat::Toughness, 0);
    EXPECT_EQ(r.maxHitPoints, 23.0f);
    EXPECT_EQ(r.hitPoints, 23.0f);
    learnFeat(Feat::Toughness, 0);
    EXPECT_EQ(r.maxHitPoints, 23.0f) << "already learned";
    learnFeat(Feat::Willpower, 0);
    EXPECT_EQ(r.maxMana, 35.0f);
    learnFeat(Feat::Endurance, 0);
    EXPECT_EQ(r.maxWeight, 15.0f);
    EXPECT_EQ(r.spells[2].id, -1) << "passive feats take no slot";
    EXPECT_EQ(r.learnedFeats, Feat::MagicMissile | Feat::BurningHands | Feat::Toughness |
                                  Feat::Willpower | Feat::Endurance);
    // Learning bit 26 leaves it unset for this class.
    learnFeat(uint64_t(1) << 26, 0);
    EXPECT_EQ(r.learnedFeats & (uint64_t(1) << 26), 0u);
}

TEST_F(ProgressionTest, FullSpellBar) {
    PlayerRecord& r = emptyHero(2);
    // Every slot holds a nonnegative id, so no spell slot is free.
    for (SpellSlot& s : r.spells) s.id = 5;
    // A passive feat needs no slot, so a level-up purchase with a full bar takes effect.
    learnFeat(Feat::Regeneration, 0);
    EXPECT_TRUE(r.learnedFeats & Feat::Regeneration);
    learnFeat(Feat::Toughness, 0);
    EXPECT_TRUE(r.learnedFeats & Feat::Toughness);
    // Starting from 0, Toughness gives 3 maximum hit points.
    EXPECT_EQ(r.maxHitPoints, 3.0f);
    // A spell still needs its slot.
    learnFeat(Feat::BullRush, 0);
    EXPECT_FALSE(r.learnedFeats & Feat::BullRush);
}

TEST_F(ProgressionTest, ExperienceAndLevels) {
    PlayerRecord& r = emptyHero(2);
    for (int a = 0; a < 6; ++a) r.baseAbilities[a] = r.startingAbilities[a] = r.abilities[a] = 12;
    r.hitPoints = 5;
    // The 3500 points already cover level 3, yet each call here raises the earned level by one
    // only: the call with 0 reaches 3, and a third call stays at 3. That third call logs the
    // second level-up message for 240 frames.
    addExperience(0, 3500);
    EXPECT_EQ(r.experience, 3500);
    EXPECT_EQ(r.earnedLevel, 2);
    EXPECT_EQ(r.featPoints, 1);
    EXPECT_EQ(r.attackBonus, 1);
    EXPECT_EQ(r.levelCounters[0], 1);
    EXPECT_EQ(r.hitPoints, r.maxHitPoints);
    EXPECT_EQ(r.maxHitPoints, 28.0f);
    addExperience(0, 0);
    EXPECT_EQ(r.earnedLevel, 3);
    EXPECT_EQ(r.featPoints, 3);
    EXPECT_EQ(r.levelCounters[1], 1);
    EXPECT_EQ(r.levelCounters[2], 1);
    addExperience(0, 0);
    EXPECT_EQ(r.earnedLevel, 3);
    EXPECT_EQ(hookLog().events.back(), "info LevelUpMessage2 240");
}

TEST_F(ProgressionTest, WisdomBonus) {
    struct Case {
        int heroClass, wisdomGain, start, amount, result;
    };
    const Case cases[] = {
        {1, 0, 0, 100, 103},   {1, 0, 0, 1000, 1030}, {2, 0, 0, 1000, 1000},
        {2, 1, 0, 100, 103},   {0, 0, 30, 10, 41},    {3, 0, 0, 100, 109},
        {3, 34, 0, 100, 200},  {0, -1, 0, 500, 500},
    };
    for (const Case& c : cases) {
        PlayerRecord& r = emptyHero(c.heroClass);
        r.abilities[AbilityWIS] = 10 + c.wisdomGain;
        r.startingAbilities[AbilityWIS] = 10;
        r.experience = c.start;
        r.earnedLevel = 30;
        addExperience(0, c.amount);
        EXPECT_EQ(r.experience, c.result) << c.heroClass << " +" << c.wisdomGain;
    }
}

TEST_F(ProgressionTest, DeadHeroesAndTheTopLevel) {
    PlayerRecord& r = emptyHero(3);
    r.baseAbilities[AbilityCON] = 15;
    r.hitPoints = 0;
    // A dead hero with 1000 points still reaches level 2 but stays at 0 hit points.
    addExperience(0, 1000);
    EXPECT_EQ(r.earnedLevel, 2);
    EXPECT_EQ(r.hitPoints, 0.0f);
    EXPECT_EQ(r.attackBonus, 50) << "set by the recomputation, never raised by a level";
    r.earnedLevel = 40;
    r.experience = 99999990;
    // At level 40, extra experience raises no level. A sum past the int32 maximum is clamped to
    // 2147483647.
    addExperience(0, 100);
    EXPECT_EQ(r.earnedLevel, 40);
    r.experience = 2147483600;
    addExperience(0, 2147483600);
    EXPECT_EQ(r.experience, 2147483647);
    EXPECT_EQ(r.earnedLevel, 40);
}

TEST_F(ProgressionTest, SorceressCountersOnEvenAndThirdLevels) {
    PlayerRecord& r = emptyHero(1);
    r.hitPoints = 1;
    r.experience = 0;
    const int gains[] = {1000, 2000, 3000};
    // The running totals are 1000, 3000 and 6000, and each call adds one level.
    for (int g : gains) addExperience(0, g);
    // Levels 2, 3 and 4: attack and third counter on 2 and 4, the others on 3.
    EXPECT_EQ(r.earnedLevel, 4);
    EXPECT_EQ(r.attackBonus, 2);
    EXPECT_EQ(r.levelCounters[2], 2);
    EXPECT_EQ(r.levelCounters[0], 1);
    EXPECT_EQ(r.levelCounters[1], 1);
}

} // namespace
