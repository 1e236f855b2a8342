/*
 * Tests the item descriptor parser and the rules built on parsed items. It checks type, count,
 * modifier bits and how many steps of the shared gameSeed generator a parse takes, and it checks
 * the variant and model indices, values, damage ranges, magic worth and glow layers. Most cases go
 * through the fixture's parsed helper. Results that depend on the variant set gameSeed first, as
 * drawsOf and the variant tests do.
 */
#include "player_fixture.h"

#include "render/model_draw.h"
#include "tests/support/player_record_builder.h"

#include <set>
#include <string>

namespace {

using testsupport::modifierBits;

// Adds nothing to PlayerRulesTest, so these tests run with its setup and teardown under their own
// suite name.
class ItemsTest : public PlayerRulesTest {};

// Masks off the variant bits so modifier expectations hold whatever variant the current seed
// picks.
uint64_t withoutVariant(uint64_t m) { return m & ~ItemMod::VariantMask; }

// Number of generator steps a parse takes.
int drawsOf(const char* descriptor) {
    // Starts from a fixed seed, parses, then steps a local copy with the same update (times
    // 1664525 plus 1013904223, wrapping in 32 bits) until it equals the seed the parse left.
    gameSeed = 12345;
    ItemInstance item{};
    parseItemDescriptor(descriptor, &item);
    uint32_t after = gameSeed;
    uint32_t s = 12345;
    for (int n = 0; n < 4; ++n) {
        // Comparing before stepping lets n = 0 report a parse that never touched the generator.
        if (s == after) return n;
        s = s * 1664525u + 1013904223u;
    }
    // Returned when the parse moved the seed more than three steps or to a value this update does
    // not reach from 12345.
    return -1;
}

TEST_F(ItemsTest, DescriptorCases) {
    struct Case {
        const char* text;
        int type;
        int count;
        uint64_t modifiers; // without the variant bits
        int draws;
    };
    const uint64_t arrows = modifierBits({16, 19, 22, 24, 29, 45});
    const uint64_t longsword = modifierBits({17, 43, 56});
    const uint64_t icing = modifierBits({0, 6, 18, 24, 29, 43});
    // Name matching is case-sensitive: "Longsword" falls back to type 0 like an unknown name,
    // which still takes its suffix bit. Empty pieces, "+0" and a capitalised or unknown suffix add
    // nothing. Numeric pieces land in the low bits: +2 gives 2, +-1 gives 15, +1+2 gives 3, and "+
    // 3x" still gives 3. The shield, the potion and the elven scale mail take no generator step.
    const Case cases[] = {
        {"arrows", 1, 20, arrows, 1},
        {"longsword+masterwork+1+fireburst", 12, 1, longsword | modifierBits({11, 21}) | 1, 1},
        {"icing+2", 20, 1, icing | 2, 1},
        {"dagger+-1", 3, 1, modifierBits({17, 43, 55}) | 15, 1},
        {"dagger+1+2", 3, 1, modifierBits({17, 43, 55}) | 3, 1},
        {"scimitar", 13, 1, modifierBits({18, 43, 56}), 1},
        {"ring", 69, 1, modifierBits({52}), 1},
        {"amulet+dexterity+2", 72, 1, modifierBits({51, 32}) | 2, 1},
        {"Longsword", 0, 1, modifierBits({16, 19, 49}), 1},
        {"nosuchthing+fire", 0, 1, modifierBits({16, 19, 49, 4}), 1},
        {"longsword+", 12, 1, longsword, 1},
        {"longsword++fire", 12, 1, longsword | ItemMod::Flaming, 1},
        {"longsword+0", 12, 1, longsword, 1},
        {"longsword+FIRE+flame", 12, 1, longsword, 1},
        {"longsword+ 3x", 12, 1, longsword | 3, 1},
        {"woodenshield", 22, 1, modifierBits({49}), 0},
        {"healingpotion", 64, 1, modifierBits({22, 29, 50}), 0},
        {"scalemail+elven+2", 39, 1, modifierBits({30, 43, 47, 15}) | 2, 0},
        {"ring+protection+strength+healthregeneration+magicregeneration+intelligence+"
         "constitution", 69,
         1, modifierBits({52, 31, 34, 36, 37, 35, 33}), 1},
        {"warhammer+rusty+fine+mithril+adamantine+keen+shock+shockburst+wound+speed+"
         "superhaste+disruption+defense+iceburst",
         7, 1,
         modifierBits({16, 19, 43, 57, 58, 44, 39, 42, 41, 10, 7, 13, 8, 9, 23, 14, 5, 12}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // drawsOf below parses the same text again from seed 12345, so its count does not depend
        // on this parse.
        ItemInstance item = parsed(c.text);
        EXPECT_EQ(item.type, c.type);
        EXPECT_EQ(item.count, c.count);
        EXPECT_EQ(withoutVariant(item.modifiers), c.modifiers);
        EXPECT_EQ(drawsOf(c.text), c.draws);
    }
}

// Distinct patterns in both reserved bytes show that the parse writes neither of them.
TEST_F(ItemsTest, ParseLeavesTheReservedBytes) {
    ItemInstance item{};
    item.reserved[0] = 0x5A;
    item.reserved[1] = 0xA5;
    parseItemDescriptor("club", &item);
    EXPECT_EQ(item.reserved[0], 0x5A);
    EXPECT_EQ(item.reserved[1], 0xA5);
}

TEST_F(ItemsTest, VariantFromSeedZero) {
    gameSeed = 0;
    // From seed 0 the parse's single step leaves 0 * 1664525 + 1013904223 = 1013904223, the value
    // checked below.
    ItemInstance item = parsed("longsword+masterwork+1+fireburst");
    EXPECT_EQ(itemVariant(item), 1);
    EXPECT_EQ(gameSeed, 1013904223u);
    // Variant 1 of this sword gives the same index for the ground model and the equipped model.
    EXPECT_EQ(itemModelIndex(item), 31);
    EXPECT_EQ(itemEquipModelIndex(item), 31);
}

TEST_F(ItemsTest, VariantRangesOverManySeeds) {
    struct Case {
        const char* text;
        std::set<int> expected;
    };
    const Case cases[] = {
        {"longsword+masterwork+1+fireburst", {1, 2, 3}},
        {"shortbow+rusty", {0}},
        {"arrows", {0}},
        {"halberd", {0}},
        {"spear+adamantine", {0}},
        {"ring", {0, 1, 2, 3}},
        {"longsword+adamantine", {3, 4}},
        {"steelshield", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::set<int> seen;
        for (uint32_t seed = 0; seed < 2000; ++seed) {
            // Multiplying by 2654435761 spreads the 2000 seeds over the 32-bit range, so the set
            // collects every variant the item can take.
            gameSeed = seed * 2654435761u;
            seen.insert(itemVariant(parsed(c.text)));
        }
        EXPECT_EQ(seen, c.expected) << c.text;
    }
}

TEST_F(ItemsTest, ArmourPiecesPickUpTheirOwnModel) {
    // Unlike the sword in VariantFromSeedZero, chain mail has a separate equipped model.
    ItemInstance body = parsed("chainmail");
    EXPECT_EQ(itemModelIndex(body), 11);
    EXPECT_EQ(itemEquipModelIndex(body), 75);
}

TEST_F(ItemsTest, OverlongDescriptorsAreReadUpToTheLimit) {
    // 300 characters in an exact-size buffer without terminator, and as a C string.
    std::string text = "longsword+fire" + std::string(286, '+');
    ASSERT_EQ(text.size(), 300u);
    // The vector holds no terminating NUL, so the parse must stop at the view's size.
    std::vector<char> exact(text.begin(), text.end());
    ItemInstance item{};
    parseItemDescriptor(std::string_view(exact.data(), exact.size()), &item);
    EXPECT_EQ(item.type, 12);
    EXPECT_TRUE(item.modifiers & ItemMod::Flaming);
    parseItemDescriptor(text.c_str(), &item);
    EXPECT_TRUE(item.modifiers & ItemMod::Flaming);
    // A piece that starts past character 207 is not read.
    std::string late = "longsword" + std::string(200, '+') + "+fire";
    // "longsword" is 9 characters and 200 '+' follow, so "fire" starts at character 210. The item
    // is reused, so the false check also proves the parse cleared the Flaming bit left by the
    // previous parse.
    parseItemDescriptor(late.c_str(), &item);
    EXPECT_FALSE(item.modifiers & ItemMod::Flaming);
    // Overlong numbers wrap instead of overflowing.
    parseItemDescriptor("club+99999999999999999999", &item);
    // The 20-digit number is wider than any integer type; the parse still yields the club.
    EXPECT_EQ(item.type, 2);
}

TEST_F(ItemsTest, ValuesAfterTheFill) {
    struct Case {
        const char* text;
        int value;
    };
    // "leshealingpotion" is worth 20 here while its type row holds 40 (FillOfTheValueColumn), so
    // an item's value is not just its row's value.
    const Case cases[] = {
        {"shortbow", 521},
        {"longsword", 433},
        {"onyxsword", 198846},
        {"longsword+1+fire", 3998},
        {"longsword+masterwork+1+fireburst", 12035},
        {"warhammer+masterwork+ice+2", 9793},
        {"dagger+5+iceburst", 34382},
        {"morningstar+masterwork+1+disruption", 13493},
        {"halberd+adamantine+speed+3", 154288},
        {"paddedarmor+3", 2093},
        {"scalemail+elven+2", 12826},
        {"ring+protection+1", 1023},
        {"ring+protection+3", 3325},
        {"amulet+dexterity+2", 3534},
        {"arrows", 30},
        {"leshealingpotion", 20},
        {"gemwhite", 1550},
    };
    for (const Case& c : cases) EXPECT_EQ(computeItemValue(parsed(c.text)), c.value) << c.text;
}

TEST_F(ItemsTest, FillOfTheValueColumn) {
    // Looks up the type row by name and reads the value column the fixture's fill wrote.
    auto valueOf = [](const char* name) { return itemTypeTable[findItemTypeByName(name)].value; };
    EXPECT_EQ(valueOf("shortbow"), 521);
    EXPECT_EQ(valueOf("longsword"), 433);
    EXPECT_EQ(valueOf("leshealingpotion"), 40);
    EXPECT_EQ(valueOf("magicmissile"), 38);
    // These row numbers match the ring (69) and amulet (72) types of DescriptorCases; each group
    // of three shares one value.
    for (int row : {69, 70, 71}) EXPECT_EQ(itemTypeTable[row].value, 315);
    for (int row : {72, 73, 74}) EXPECT_EQ(itemTypeTable[row].value, 300);
    EXPECT_EQ(valueOf("platemail"), 25000);
    EXPECT_EQ(valueOf("clothesboots"), 4);
    // A second fill starts again from the list prices.
    computeItemTypeValues();
    EXPECT_EQ(valueOf("leshealingpotion"), 40);
}

TEST_F(ItemsTest, ValueRules) {
    // Stacks count only in the armour and magic formulas.
    ItemInstance sword = parsed("longsword");
    ItemInstance gems = parsed("gemwhite");
    ItemInstance ring = parsed("ring+protection+1");
    int one[3] = {computeItemValue(sword), computeItemValue(gems), computeItemValue(ring)};
    // The chained assignment sets every count to 4, so only the gems' value responds to the stack
    // size.
    sword.count = gems.count = ring.count = 4;
    EXPECT_EQ(computeItemValue(sword), one[0]);
    EXPECT_GT(computeItemValue(gems), one[1]);
    EXPECT_EQ(computeItemValue(ring), one[2]);
    // Maximised damage raises the low end to the high end.
    ItemInstance maxed = parsed("greatsword+2");
    maxed.modifiers |= ItemMod::MaximisedDamage;
    int low, high;
    itemDamageRange(maxed, &low, &high);
    EXPECT_EQ(low, high);
    EXPECT_EQ(high, 26);
    // The masterwork fireburst longsword's range including elemental damage is 8 to 30.
    itemElementalDamageRange(parsed("longsword+masterwork+1+fireburst"), &low, &high);
    EXPECT_EQ(low, 8);
    EXPECT_EQ(high, 30);
    itemDamageRange(parsed("shortbow+rusty"), &low, &high);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 4);
    // The expected worth is written as the sum of three contributions from the descriptor's
    // pieces.
    EXPECT_EQ(itemMagicWorth(parsed("dagger+3+speed+protection")), 3 + 4 + 3);
}

TEST_F(ItemsTest, Glow) {
    setItemGlow(parsed("longsword"), 5.0f);
    EXPECT_EQ(haloLayerCount, 0);
    // Even with no layers, the halo points at the item glow array.
    EXPECT_EQ(haloLayers, itemGlowLayers);
    // Flaming never glows, whatever its worth.
    setItemGlow(parsed("longsword+15+fire+superhaste"), 5.0f);
    EXPECT_EQ(haloLayerCount, 0);
    setItemGlow(parsed("longsword+15+fireburst"), 5.0f);
    EXPECT_EQ(haloLayerCount, 0);
    // Superhaste without Flaming glows: two layers, alphas 64 and 72, widths 400 and 200, first
    // red 10.
    setItemGlow(parsed("longsword+8+superhaste"), 2.0f);
    EXPECT_EQ(haloLayerCount, 2);
    EXPECT_EQ(itemGlowLayers[0].colour[3], 64);
    EXPECT_EQ(itemGlowLayers[1].colour[3], 72);
    EXPECT_FLOAT_EQ(itemGlowLayers[0].width, 400.0f);
    EXPECT_FLOAT_EQ(itemGlowLayers[1].width, 200.0f);
    EXPECT_EQ(itemGlowLayers[0].colour[0], 10);
    setItemGlow(parsed("dagger+1"), 1.0f); // b = 0.625
    // 40 / 64 and 45 / 72 both equal 0.625, so both alphas scale by the same factor.
    EXPECT_EQ(itemGlowLayers[0].colour[3], 40);
    EXPECT_EQ(itemGlowLayers[1].colour[3], 45);
}

} // namespace
