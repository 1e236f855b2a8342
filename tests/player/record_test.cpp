/*
 * Covers new-game reset and starting kit, item and weapon-set references, stats recomputation, and
 * the record check. resetPlayersForNewGame writes the global playerRecords, and the builder's
 * resetAndKit image gives the expected bytes. recomputePlayerStats only updates records whose
 * player pointer is set. readPlayerRecord refuses images it cannot repair, leaving the destination
 * untouched, and repairs the rest. Running checkPlayerRecord again on a repaired record must
 * return Clean. The tests share globals such as playerRecords, playerCount, heroes and
 * healingPotionCount.
 */
#include "player_fixture.h"

#include "player/hero_stats.h"
#include "player/experience.h"
#include "player/new_game.h"
#include "tests/support/player_record_builder.h"

#include <algorithm>
#include <cmath>

namespace {

using testsupport::PlayerRecordBuilder;
namespace O = testsupport::PlayerRecordOffsets;

class RecordTest : public PlayerRulesTest {};

TEST_F(RecordTest, ResetAndKitMatchTheBuilderImageForEveryClass) {
    // Runs all four classes. Records are prefilled with 0xAB so that any byte the reset skips
    // shows up.
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE("class " + std::to_string(c));
        std::memset(playerRecords, 0xAB, sizeof playerRecords);
        playerCount = 1;
        initFeatTable();
        resetPlayersForNewGame(c, 0, -1);
        const std::vector<uint8_t> expected = PlayerRecordBuilder::resetAndKit(c).bytes();
        EXPECT_EQ(firstDifference(recordMemory(playerRecords[0]), expected), "");
        std::vector<uint8_t> second = recordMemory(playerRecords[1]);
        // With playerCount at 1, the second record must come out zero in every byte.
        EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(RecordTest, KitDetailsOfTheArcherAndTheDrow) {
    // The class 0 kit equips references 1000, 1001 and 1002. Before the first recomputation its
    // hit points are 14 while its maximum is still 0.
    resetPlayersForNewGame(0, 0, -1);
    const PlayerRecord& a = playerRecords[0];
    EXPECT_EQ(a.equipment[3], 1000);
    EXPECT_EQ(a.equipment[9], 1001);
    EXPECT_EQ(a.equipment[8], 1002);
    EXPECT_EQ(a.featLevels[0], 1);
    EXPECT_EQ(a.featLevels[1], 1);
    EXPECT_FLOAT_EQ(a.carriedWeight, 9.0f);
    EXPECT_EQ(a.hitPoints, 14.0f);
    EXPECT_EQ(a.maxHitPoints, 0.0f);

    // Class 3 starts with 62 mana, which recomputation later brings down to 57, and a magic bag
    // with one stack of 3 that healingPotionCount[0] mirrors.
    resetPlayersForNewGame(3, 0, -1);
    const PlayerRecord& d = playerRecords[0];
    EXPECT_STREQ(d.spells[0].key, "knockback");
    EXPECT_STREQ(d.spells[1].key, "Otilukes");
    EXPECT_EQ(d.spells[2].id, -1);
    const int rows[] = {0, 1, 3, 8, 6, 10, 11, 12};
    const int levels[] = {2, 3, 3, 2, 1, 5, 5, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.featLevels[rows[i]], levels[i]) << "row " << rows[i];
    EXPECT_EQ(d.mana, 62.0f);
    EXPECT_EQ(d.maxMana, 62.0f);
    EXPECT_EQ(d.bags[BagMagic].count, 1);
    EXPECT_EQ(d.bags[BagMagic].items[0].count, 3);
    EXPECT_EQ(healingPotionCount[0], 3);
    EXPECT_FLOAT_EQ(d.carriedWeight, 50.25f);
}

// With keep set to 0 or 1, the second reset must leave that record byte for byte as it was and
// reset only the other record, here to class 3.
TEST_F(RecordTest, KeepIndexLeavesThatRecordByteForByte) {
    playerCount = 2;
    for (int keep = 0; keep < 2; ++keep) {
        resetPlayersForNewGame(1, 2, -1);
        PlayerRecord& kept = playerRecords[keep];
        kept.gold = 777;
        // Between levels there is no live hero (a live one would be recomputed by the kit's
        // equipping); the other pointer field must survive as it is.
        kept.lightningBolt = reinterpret_cast<LightningBolt*>(&heroes[1 - keep]);
        std::vector<uint8_t> before = recordMemory(kept);
        resetPlayersForNewGame(3, 3, keep);
        EXPECT_EQ(firstDifference(recordMemory(kept), before), "") << "keep " << keep;
        EXPECT_EQ(playerRecords[1 - keep].heroClass, 3);
        // Clears the pointer again so no record keeps pointing into heroes.
        kept.lightningBolt = nullptr;
    }
}

// Once the player pointer is set, recomputation sets class 3 to 160 of 160 hit points and 57 mana.
// For class 0 it fills in the maximum of 14 from hitPointsPerLevel.
TEST_F(RecordTest, FirstRecomputationWithALiveHero) {
    resetPlayersForNewGame(3, 0, -1);
    playerRecords[0].player = &heroes[0];
    recomputePlayerStats();
    EXPECT_EQ(playerRecords[0].hitPoints, 160.0f);
    EXPECT_EQ(playerRecords[0].maxHitPoints, 160.0f);
    EXPECT_EQ(playerRecords[0].mana, 57.0f);
    EXPECT_EQ(playerRecords[0].maxMana, 57.0f);
    EXPECT_EQ(playerRecords[0].attackBonus, 50);

    resetPlayersForNewGame(0, 0, -1);
    playerRecords[0].player = &heroes[0];
    recomputePlayerStats();
    EXPECT_EQ(playerRecords[0].hitPointsPerLevel, 14);
    EXPECT_EQ(playerRecords[0].maxHitPoints, 14.0f);
    EXPECT_EQ(playerRecords[0].hitPoints, 14.0f);
}

// Without a live hero, the kit's maximum of 165 stays unchanged and the armour class reads 0.
TEST_F(RecordTest, RecordsWithoutALiveHeroAreLeftAlone) {
    resetPlayersForNewGame(3, 0, -1);
    recomputePlayerStats();
    EXPECT_EQ(playerRecords[0].maxHitPoints, 165.0f);
    EXPECT_EQ(computeArmorClass(0), 0);
}

TEST_F(RecordTest, ReferenceFunctions) {
    // Reference 2000 names the ring given to player 0.
    PlayerRecord& r = emptyHero(2);
    ItemInstance* sword = give(0, "longsword");
    ItemInstance* ring = give(0, "ring");
    EXPECT_EQ(resolveItemRef(&r, -1), nullptr);
    RecordEntryRef eq = equipmentSlotsRef(&r);
    setItemRefFromPointer(itemRefAt(eq, 4), ring);
    EXPECT_EQ(r.equipment[4], 2000);
    EXPECT_EQ(resolveItemRef(itemRefAt(eq, 4)), ring);
    // An entry past the bag's count is no item.
    setItemRefFromPointer(itemRefAt(eq, 5), &r.bags[BagMagic].items[1]);
    EXPECT_EQ(r.equipment[5], -1);
    setItemRefFromPointer(itemRefAt(eq, 6), nullptr);
    EXPECT_EQ(r.equipment[6], -1);
    // Each of these references is refused: entries past a bag's count, a bag number with no bag,
    // and negative values other than -1.
    for (ItemRef bad : {2001, 3000, 64, 1064, -5})
        EXPECT_EQ(resolveItemRef(&r, bad), nullptr) << bad;
    // Weapon set 1 starts with nothing. The value 0 resolves to the sword, and 1 resolves to
    // nothing.
    WeaponSlotRef ws = itemRefAt(weaponSetsRef(&r), 1);
    EXPECT_EQ(resolveWeaponSlot(ws), nullptr);
    r.weaponSets[1] = 0;
    EXPECT_EQ(resolveWeaponSlot(ws), sword);
    r.weaponSets[1] = 1;
    EXPECT_EQ(resolveWeaponSlot(ws), nullptr);
    EXPECT_EQ(itemTypeOf(nullptr), nullptr);
    ItemInstance odd{};
    // Type 81 lies beyond the table, so it has no row, and an image that uses it is refused.
    odd.type = 81;
    EXPECT_EQ(itemTypeOf(&odd), nullptr);
}

PlayerRecord readImage(const std::vector<uint8_t>& bytes, RecordCheck* result) {
    // Zero-initialised, so a refused read returns an all-zero record.
    PlayerRecord r{};
    *result = readPlayerRecord(bytes.data(), bytes.size(), &r);
    return r;
}

TEST_F(RecordTest, CheckRefusesRecordsThatCannotBeRepaired) {
    for (auto& [name, bytes] : testsupport::damagedPlayerRecordImages()) {
        RecordCheck result;
        readImage(bytes, &result);
        // Only images with a bad class or progression, a bad bag count or an item type outside its
        // bag are refused. Every other damaged image must be repaired.
        bool refuse = name == "class5" || name == "progression-1" || name == "count65" ||
                      name == "countNegative" || name == "type81" || name == "typeOtherBag";
        EXPECT_EQ(result == RecordCheck::Refused, refuse) << name;
    }
    auto image = PlayerRecordBuilder::resetAndKit(2).bytes();
    PlayerRecord untouched{};
    untouched.gold = 5;
    // A class value of 4 is refused, and the destination keeps its gold of 5.
    image[O::heroClass] = 4;
    EXPECT_EQ(readPlayerRecord(image.data(), image.size(), &untouched), RecordCheck::Refused);
    EXPECT_EQ(untouched.gold, 5);
    EXPECT_EQ(readPlayerRecord(image.data(), image.size() - 1, &untouched), RecordCheck::Refused);
}

TEST_F(RecordTest, CheckRepairsIndexFields) {
    RecordCheck result;
    PlayerRecord clean = readImage(PlayerRecordBuilder::resetAndKit(3).bytes(), &result);
    EXPECT_EQ(result, RecordCheck::Clean);
    EXPECT_EQ(clean.equipment[3], 1000);

    struct Case {
        const char* name;
        bool (*holds)(const PlayerRecord&);
    };
    // Repairs: dangling references become -1, out-of-range indices fall back to 0 or are clamped,
    // levels are clamped to 1 to 40, quest count to 64 and abilities to 0 to 255, the name is cut
    // to 31 characters, and pointers are zeroed.
    const Case cases[] = {
        {"equipmentDangling", [](const PlayerRecord& r) { return r.equipment[4] == -1 && r.equipment[0] == -1 && r.equipment[3] == 1000; }},
        {"weaponSetDangling", [](const PlayerRecord& r) { return r.weaponSets[0] == -1 && r.weaponSets[1] == -1; }},
        {"currentSet7", [](const PlayerRecord& r) { return r.currentWeaponSet == 0; }},
        {"selectedSpell40", [](const PlayerRecord& r) { return r.selectedSpell == 0 && r.castSpellSlot == 0; }},
        {"weaponStyle9", [](const PlayerRecord& r) { return r.weaponStyle == 5; }},
        {"level0earned41", [](const PlayerRecord& r) { return r.level == 1 && r.earnedLevel == 40; }},
        {"questCount65", [](const PlayerRecord& r) { return r.questCount == 64; }},
        {"nameUnterminated", [](const PlayerRecord& r) { return std::strlen(r.name) == 31; }},
        {"pointers", [](const PlayerRecord& r) { return !r.player && !r.lightningBolt; }},
        {"abilitiesOutOfRange", [](const PlayerRecord& r) {
             return r.baseAbilities[0] == 0 && r.baseAbilities[1] == 255 &&
                    r.startingAbilities[3] == 255 && r.abilities[5] == 0 && r.baseAbilities[2] > 0;
         }},
        {"unusedEntryTyped", [](const PlayerRecord& r) { return r.bags[2].items[5].type == -1; }},
    };
    auto damaged = testsupport::damagedPlayerRecordImages();
    for (const Case& c : cases) {
        auto it = std::find_if(damaged.begin(), damaged.end(), [&](auto& d) { return d.first == c.name; });
        ASSERT_NE(it, damaged.end()) << c.name;
        PlayerRecord r = readImage(it->second, &result);
        EXPECT_NE(result, RecordCheck::Refused) << c.name;
        EXPECT_TRUE(c.holds(r)) << c.name;
        // A second check on a repaired record must find nothing left to change.
        EXPECT_EQ(checkPlayerRecord(&r), RecordCheck::Clean) << c.name << " is stable";
    }
}

TEST_F(RecordTest, CheckRepairsNonFiniteAndOverfullFloats) {
    RecordCheck result;
    const PlayerRecord clean = readImage(PlayerRecordBuilder::resetAndKit(3).bytes(), &result);
    ASSERT_EQ(result, RecordCheck::Clean);
    struct Case {
        const char* name;
        void (*damage)(PlayerRecord&);
        bool (*holds)(const PlayerRecord&);
    };
    // Non-finite values become 0, and magnitudes are clamped to 32767. Hit points are clamped to
    // their maximum, but while the maximum is still 0, before the first stats pass, the limit is
    // 32767 instead.
    const Case cases[] = {
        {"nanHitPoints", [](PlayerRecord& r) { r.hitPoints = std::nanf(""); },
         [](const PlayerRecord& r) { return r.hitPoints == 0.0f; }},
        {"hugeHitPoints", [](PlayerRecord& r) { r.hitPoints = 1.0e9f; },
         [](const PlayerRecord& r) { return r.hitPoints == r.maxHitPoints; }},
        {"hugeMaximum", [](PlayerRecord& r) { r.maxHitPoints = r.hitPoints = 1.0e9f; },
         [](const PlayerRecord& r) { return r.maxHitPoints == 32767.0f && r.hitPoints == 32767.0f; }},
        {"overfullHitPoints", [](PlayerRecord& r) { r.maxHitPoints = 40; r.hitPoints = 41; },
         [](const PlayerRecord& r) { return r.hitPoints == 40.0f; }},
        {"infiniteMana", [](PlayerRecord& r) { r.mana = INFINITY; r.maxMana = 40; },
         [](const PlayerRecord& r) { return r.mana == 0.0f; }},
        {"hugeMana", [](PlayerRecord& r) { r.mana = -1.0e12f; },
         [](const PlayerRecord& r) { return r.mana == -32767.0f; }},
        {"hugeBeforeTheFirstStatsPass", [](PlayerRecord& r) { r.maxHitPoints = 0; r.hitPoints = 4.0e9f; },
         [](const PlayerRecord& r) { return r.hitPoints == 32767.0f; }},
        {"nanHealTime", [](PlayerRecord& r) { r.healTime = -std::nanf(""); },
         [](const PlayerRecord& r) { return r.healTime == 0.0f; }},
        {"nanRecall", [](PlayerRecord& r) { r.recallPosition.y = INFINITY; },
         [](const PlayerRecord& r) { return r.recallPosition.y == 0.0f; }},
    };
    for (const Case& c : cases) {
        PlayerRecord r = clean;
        c.damage(r);
        EXPECT_EQ(checkPlayerRecord(&r), RecordCheck::Repaired) << c.name;
        EXPECT_TRUE(c.holds(r)) << c.name;
        EXPECT_EQ(checkPlayerRecord(&r), RecordCheck::Clean) << c.name << " is stable";
    }
}

TEST_F(RecordTest, CheckedRecordsAreSafeForTheRules) {
    // A repaired record at the top level with a huge wisdom bonus goes through the rules.
    auto image = PlayerRecordBuilder::resetAndKit(3).i8(O::earnedLevel, 40).i32(O::abilities + 8, 51)
                     .i32(O::experience, 2147483000).bytes();
    RecordCheck result;
    playerRecords[0] = readImage(image, &result);
    ASSERT_EQ(result, RecordCheck::Clean);
    // Experience starts close to the 32-bit limit, so adding 99999999 must saturate at 2147483647
    // while the level stays at 40.
    addExperience(0, 99999999);
    EXPECT_EQ(playerRecords[0].earnedLevel, 40);
    EXPECT_EQ(playerRecords[0].experience, 2147483647);
}

} // namespace
