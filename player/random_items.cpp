// Random items.
#include "player/random_items.h"

#include "engine/math/gamerandom.h"
#include "play/front_end_state.h"
#include "player/item_values.h"

#include <bit>

namespace {
using namespace ItemMod;
// The end marker in short form.
constexpr uint64_t E = kModifierTableEnd;
} // namespace

const uint64_t ringModifierTable[8] = {Protection,   Dexterity,          Constitution,
                                       Strength,     Intelligence,       HealthRegeneration,
                                       MagicRegeneration, E};
// The plain numbers are level values kept in the Level bits. Here 1..5 appear twice, so 10 of the
// 25 drawable entries are levels.
const uint64_t weaponModifierTable[26] = {
    1, 2, 3, 4, 5, 1, 2, 3, 4, 5, Flaming, FlameBurst, Frost, FrostBurst, Shock, Disruption,
    Keen, Defense, Wounding, ShockBurst, MaximisedDamage, Fine, Masterwork, Adamantine, Mithril, E};
const uint64_t weaponModifierTableTop[31] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, Flaming, FlameBurst, Frost, FrostBurst,
    Shock, Disruption, Keen, Defense, Wounding, ShockBurst, MaximisedDamage, Fine, Masterwork,
    Adamantine, Mithril, E};
const uint64_t armorModifierTable[6] = {1, 2, 3, 4, 5, E};
const uint64_t armorModifierTableTop[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, E};

namespace {

// Every table must end with kModifierTableEnd, or this runs past it.
int tableLength(const uint64_t* table) {
    int n = 0;
    while (table[n] != kModifierTableEnd) ++n;
    return n;
}

// True when two or more bits of the group are set in modifiers.
bool moreThanOne(uint64_t modifiers, uint64_t group) { return std::popcount(modifiers & group) > 1; }

bool rejected(uint64_t c, const ItemType& t) {
    // Levels are ORed in by the weapon draws, so 4 followed by 2 gives 6, and this refuses it.
    // Each later group allows at most one member. Disruption needs blunt damage, Keen needs edged
    // damage, and Defense needs a level.
    if ((c & Level) > 5) return true;
    if (t.category == CategoryBow && (c & (Disruption | MaximisedDamage))) return true;
    if (moreThanOne(c, Flaming | Frost | Shock | Wounding | Keen | FlameBurst | FrostBurst |
                           ShockBurst | Elven | Jeweled | MaximisedDamage))
        return true;
    if (moreThanOne(c, Defense | Speed | Disruption | Superhaste)) return true;
    if (moreThanOne(c, Flaming | Frost | Shock | Wounding | FlameBurst | FrostBurst | ShockBurst |
                           Disruption))
        return true;
    if (moreThanOne(c, Protection | Dexterity | Constitution | Strength | Intelligence |
                           HealthRegeneration | MagicRegeneration))
        return true;
    if ((c & Disruption) && !(t.damageKind & DamageBlunt)) return true;
    if ((c & Keen) && !(t.damageKind & DamageEdged)) return true;
    if (moreThanOne(c, Masterwork | Fine | Adamantine | Mithril)) return true;
    if ((c & Defense) && (c & Level) == 0) return true;
    return false;
}

// Values a copy, so the scratch item is untouched.
int valueWith(const ItemInstance& scratch, uint64_t modifiers) {
    ItemInstance probe = scratch;
    probe.modifiers = modifiers;
    return computeItemValue(probe);
}

void addRingProperty(ItemInstance& s, int target) {
    // The modulus covers only the seven properties, never the end marker. The | 1 gives the
    // property level 1.
    uint64_t property = ringModifierTable[gameRandom() % 7];
    s.modifiers |= property | 1;
    if (computeItemValue(s) > target) {
        s.modifiers &= ~(property | 1);
        return;
    }
    int top = difficulty == 3 ? 15 : 5;
    // Raises the level one step at a time. It keeps the highest level whose value stays within the
    // target, and restores the previous level on the first overshoot.
    for (int level = 2; level <= top; ++level) {
        uint64_t before = s.modifiers;
        s.modifiers = (s.modifiers & ~Level) | uint64_t(level);
        if (computeItemValue(s) > target) {
            s.modifiers = before;
            return;
        }
    }
}

void addWeaponOrArmorProperties(ItemInstance& s, const ItemType& t, const uint64_t* table,
                                int target) {
    if (gameRandom() < 2000) s.modifiers |= Jeweled;
    int length = tableLength(table);
    // Each of 20 draws builds on the modifiers accepted so far. A draw is kept only if it is not
    // refused and its value stays within the target.
    for (int attempt = 0; attempt < 20; ++attempt) {
        uint64_t candidate = s.modifiers | table[gameRandom() % uint32_t(length)];
        if (rejected(candidate, t)) continue;
        if (valueWith(s, candidate) <= target) s.modifiers = candidate;
    }
}

} // namespace

bool isRandomItemEligible(const ItemType& row, int target, int bag) {
    if (row.defaultModifiers & NotRandom) return false;
    if (bag != -1 && row.bag != bag) return false;
    // With target 300, a row worth 450 qualifies, but one worth 550 does not, since it is not
    // below 500. The widening to 64 bits keeps 2 * target from overflowing.
    return row.value <= target || (row.value <= 2 * int64_t(target) && row.value < 500);
}

int pickRandomItem(ItemInstance* item, int target, int bag) {
    // An empty first row means no type table, and the item is left untouched.
    if (!item || !itemTypeTable[0].name) return 0;
    int eligible[kItemTypeCount];
    int n = 0;
    // The scan stops at the first unnamed row.
    for (int i = 0; i < kItemTypeCount && itemTypeTable[i].name; ++i)
        if (isRandomItemEligible(itemTypeTable[i], target, bag)) eligible[n++] = i;
    if (n == 0) return 0;

    const bool top = difficulty == 3;
    int best = -1;
    ItemInstance out = *item;
    for (int attempt = 0; attempt < 10; ++attempt) {
        // After four attempts, it stops as soon as a positive value has been found.
        if (attempt >= 4 && best > 0) break;
        int row = eligible[gameRandom() % uint32_t(n)];
        ItemInstance s{};
        parseItemDescriptor(itemTypeTable[row].name, &s);
        const ItemType& t = *itemTypeOf(&s);
        const uint64_t* table = nullptr;
        // Items that are not rings, amulets, weapons or armor get no table, so no properties.
        if (t.kind == KindRing || t.kind == KindAmulet) table = ringModifierTable;
        else if (t.bag == BagWeapons) table = top ? weaponModifierTableTop : weaponModifierTable;
        else if (t.bag == BagArmor) table = top ? armorModifierTableTop : armorModifierTable;
        if (t.bag == BagArmor && gameRandom() < 1000) s.modifiers |= Elven;

        // Rusty is added only for the plain weapon and armor tables. An item still over the target
        // is then dropped by the check below.
        if (computeItemValue(s) > target) {
            if (table == weaponModifierTable || table == armorModifierTable) s.modifiers |= Rusty;
        } else if (!(t.defaultModifiers & Unique) && table) {
            if (table == ringModifierTable) addRingProperty(s, target);
            else addWeaponOrArmorProperties(s, t, table, target);
        }
        int v = computeItemValue(s);
        // Ties go to the later attempt. Values over the target are never kept.
        if (best <= v && v <= target) {
            best = v;
            out = s;
        }
    }
    // When no attempt stayed within the target, best is still -1, and the item stays unchanged.
    if (best < 0) return 0;
    rollItemVariant(&out);
    *item = out;
    return 1;
}
