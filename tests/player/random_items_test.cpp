/*
 * Exercises the random item picker against the item type table. pickRandomItem fills an
 * ItemInstance from rows that isRandomItemEligible accepts for a target value and bag, and it
 * draws from the global gameSeed. Each test sets gameSeed, and in one case difficulty, before
 * drawing, because the picker reads those globals. The sweeps run many seeds, targets and bags and
 * check rules on every finished item: its value never exceeds the target, the bag matches,
 * exclusive modifier groups hold at most one member, and ring levels stay inside a cap that
 * depends on difficulty. The last test fixes where each modifier table's end marker sits.
 */
#include "player_fixture.h"

#include "player/random_items.h"

#include <bit>
#include <set>

namespace {

using namespace ItemMod;

// Adds nothing to PlayerRulesTest, so every test starts from that fixture's setup.
class RandomItemsTest : public PlayerRulesTest {};

// The attribute bits a ring or amulet may carry; the ring checks count them with popcount and
// accept only zero or one.
constexpr uint64_t kAttributes = Protection | Dexterity | Constitution | Strength | Intelligence |
                                 HealthRegeneration | MagicRegeneration;
// Weapon and armour extras. Jeweled excludes all of them, and at most one of these, Elven or
// Jeweled may be set on an item.
constexpr uint64_t kExtras = Flaming | Frost | Shock | Wounding | Keen | FlameBurst | FrostBurst |
                             ShockBurst | MaximisedDamage;

// Bag -1 means any bag. A draw that finds no eligible row returns 0 and must leave both gameSeed
// and the item as they were, so the preset type 42 survives.
TEST_F(RandomItemsTest, NoEligibleRowDrawsNothing) {
    gameSeed = 777;
    ItemInstance item{};
    item.type = 42;
    EXPECT_EQ(pickRandomItem(&item, 3, -1), 0);
    EXPECT_EQ(pickRandomItem(&item, 39, 1), 0); // the wooden shield (80) needs 40
    EXPECT_EQ(gameSeed, 777u);
    EXPECT_EQ(item.type, 42);
}

// Eligibility is not simply value <= target: a copy of row 2 worth 450 passes against a target of
// 250, but at 520 it fails against 300, both for any bag and for bag 1. Row 1 is refused whatever
// the target.
TEST_F(RandomItemsTest, EligibilityBounds) {
    ItemType row = itemTypeTable[2];
    row.value = 450;
    EXPECT_TRUE(isRandomItemEligible(row, 250, -1));
    row.value = 520;
    EXPECT_FALSE(isRandomItemEligible(row, 300, -1));
    EXPECT_FALSE(isRandomItemEligible(row, 300, 1));
    EXPECT_FALSE(isRandomItemEligible(itemTypeTable[1], 100000, -1));
}

TEST_F(RandomItemsTest, TargetThreeHundredFromTheWeaponsBag) {
    const std::set<int> nine = {2, 3, 4, 5, 7, 8, 11, 12, 19};
    std::set<int> seen;
    // Runs 1000 consecutive seeds with target 300 in bag 0. Every draw must succeed, and the
    // computed value of the finished item, modifiers included, must not exceed the target.
    for (uint32_t seed = 0; seed < 1000; ++seed) {
        gameSeed = seed;
        ItemInstance item{};
        ASSERT_EQ(pickRandomItem(&item, 300, 0), 1);
        seen.insert(item.type);
        EXPECT_LE(computeItemValue(item), 300);
    }
    // Only these nine come out. The long sword is eligible but too dear, so it comes out rusty
    // (worth 112) and loses to any dearer find of the first four tries: rarely seen.
    for (int type : seen) EXPECT_TRUE(nine.count(type)) << type;
    // At least eight of the nine types must show up, because the long sword comes out only rarely.
    EXPECT_GE(seen.size(), 8u);
}

// Sweeps difficulty levels 0 to 3 with 3000 draws each over scattered seeds, targets and bags.
TEST_F(RandomItemsTest, RulesHoldOverManyItems) {
    for (int level = 0; level < 4; ++level) {
        difficulty = level;
        bool sawRusty = false, sawRing = false, sawPlainRing = false;
        int topRingLevel = 0;
        for (uint32_t seed = 0; seed < 3000; ++seed) {
            // The multiplier 7919 spreads the seeds. Targets run from 50 to 40049, and bag cycles
            // through -1 to 2. For example, seed 5 gives target 50 + 185 = 235 in bag 0.
            gameSeed = seed * 7919u;
            int target = 50 + int(seed * 37 % 40000);
            int bag = int(seed % 4) - 1;
            ItemInstance item{};
            // Failed draws are skipped, since a low target may leave no eligible row.
            if (!pickRandomItem(&item, target, bag)) continue;
            const ItemType& t = *itemTypeOf(&item);
            uint64_t m = item.modifiers;
            SCOPED_TRACE(std::string(t.name) + " seed " + std::to_string(seed));
            // Rows marked NotRandom must never be drawn, and a given bag must match the row's bag.
            ASSERT_FALSE(t.defaultModifiers & NotRandom);
            ASSERT_TRUE(bag == -1 || t.bag == bag);
            ASSERT_LE(computeItemValue(item), target);
            // A ring or amulet is either plain, with no attribute and level 0, or carries exactly
            // one attribute at level 1 to 5. At difficulty 3 the cap rises to 15.
            if (t.kind == KindRing || t.kind == KindAmulet) {
                int attributes = std::popcount(m & kAttributes);
                int lvl = itemLevel(item);
                if (attributes == 0) {
                    EXPECT_EQ(lvl, 0);
                    sawPlainRing = true;
                } else {
                    EXPECT_EQ(attributes, 1);
                    EXPECT_GE(lvl, 1);
                    EXPECT_LE(lvl, level == 3 ? 15 : 5);
                    topRingLevel = std::max(topRingLevel, lvl);
                    sawRing = true;
                }
                // Rings and amulets skip the weapon and armour rules below.
                continue;
            }
            if (t.bag == BagWeapons || t.bag == BagArmor) {
                // Rusty appears only below difficulty 3, and the check after the loop requires it
                // to be seen at each of those levels.
                if (m & Rusty) {
                    sawRusty = true;
                    EXPECT_LT(level, 3);
                }
                EXPECT_LE(itemLevel(item), 5);
                // Bows never get Disruption or MaximisedDamage. Disruption needs blunt damage and
                // Keen needs edged damage.
                if (t.category == CategoryBow) { EXPECT_FALSE(m & (Disruption | MaximisedDamage)); }
                if (m & Disruption) { EXPECT_TRUE(t.damageKind & DamageBlunt); }
                if (m & Keen) { EXPECT_TRUE(t.damageKind & DamageEdged); }
                if (m & Jeweled) { EXPECT_FALSE(m & (kExtras | Elven)); }
                // Each exclusive group allows at most one bit: the extras with Elven and Jeweled,
                // the Defense/Speed/Disruption/Superhaste group, and the material grades.
                EXPECT_LE(std::popcount(m & (kExtras | Elven | Jeweled)), 1);
                EXPECT_LE(std::popcount(m & (Defense | Speed | Disruption | Superhaste)), 1);
                EXPECT_LE(std::popcount(m & (Masterwork | Fine | Adamantine | Mithril)), 1);
                // Defense only comes with a level above zero.
                if (m & Defense) { EXPECT_GT(itemLevel(item), 0); }
            }
        }
        EXPECT_TRUE(sawRing) << level;
        EXPECT_EQ(sawRusty, level < 3) << level;
        // At difficulty 3, some ring must pass level 5, which proves the higher cap is actually
        // reached.
        if (level == 3) { EXPECT_GT(topRingLevel, 5); }
        (void)sawPlainRing;
    }
}

// Draws with target 600 from bag 2. Any drawn type in the checked range must carry neither
// attribute nor Level bits.
TEST_F(RandomItemsTest, RingsTooDearForLevelOneComeOutPlain) {
    // Rings are 315 and amulets 300 after the fill; level 1 costs at least 1023.
    for (uint32_t seed = 0; seed < 200; ++seed) {
        gameSeed = seed;
        ItemInstance item{};
        if (!pickRandomItem(&item, 600, 2)) continue;
        if (item.type >= 69 && item.type <= 74) {
            EXPECT_EQ(item.modifiers & (kAttributes | Level), 0u);
        }
    }
}

// Fixes the index of each table's end marker, so adding or removing an entry fails here.
TEST_F(RandomItemsTest, ModifierTables) {
    EXPECT_EQ(weaponModifierTable[25], kModifierTableEnd);
    EXPECT_EQ(weaponModifierTableTop[30], kModifierTableEnd);
    EXPECT_EQ(armorModifierTable[5], kModifierTableEnd);
    EXPECT_EQ(armorModifierTableTop[15], kModifierTableEnd);
    EXPECT_EQ(ringModifierTable[7], kModifierTableEnd);
}

} // namespace
