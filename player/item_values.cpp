// Item values and glow.
#include "player/item_values.h"

#include "render/model_draw.h"

#include <cmath>

// Indexed by ItemType::category (0..5). weaponValue sends any category outside that range to entry
// 0, then multiplies both damage ends by the entry. For example, category 1 scales them by 0.85.
const float categoryValueFactors[6] = {1.1f, 0.85f, 0.85f, 1.1f, 0.95f, 1.0f};

// setItemGlow points haloLayers at this array, so the renderer reads these two entries in place.
// Their starting widths, 200 and 100, are what setItemGlow writes for a size of 1.
HaloLayer itemGlowLayers[2] = {{{10, 10, 68, 64}, 200.0f}, {{60, 60, 68, 72}, 100.0f}};

namespace {

// x + 0.5 truncated toward zero.
int nearInt(float x) { return int(x + 0.5f); }

// L: the low damage end, the high end for maximised weapons.
float lowDamageBase(const ItemInstance& item, const ItemType& t) {
    // With MaximisedDamage both ends of the range start from maxDamage. For example, min 2, max 6,
    // level 3 gives a low end of 9 instead of 5.
    int l = (item.modifiers & ItemMod::MaximisedDamage) ? t.maxDamage : t.minDamage;
    return float(l + itemEnchantment(item));
}

// The value column as it stood before the first fill. computeItemTypeValues can then overwrite the
// column, and restoreItemTypeListPrices can put it back.
int32_t listPrices[kItemTypeCount];
bool listPricesKept = false;

void keepListPrices() {
    // Later calls return here, so the copy only ever holds the prices from before the first fill,
    // never computed values.
    if (listPricesKept) return;
    for (int i = 0; i < kItemTypeCount; ++i) listPrices[i] = itemTypeTable[i].value;
    listPricesKept = true;
}

} // namespace

// The enchantment is the 4-bit level field, so it lies in 0..15.
int itemEnchantment(const ItemInstance& item) { return itemLevel(item); }

float itemMaterialFactor(const ItemInstance& item) {
    uint64_t m = item.modifiers;
    // The first matching bit wins, in this order, so an item carrying both Adamantine and Rusty
    // gets 4.
    if (m & ItemMod::Adamantine) return 4.0f;
    if (m & ItemMod::Mithril) return 3.0f;
    if (m & ItemMod::Masterwork) return 2.0f;
    if (m & ItemMod::Fine) return 1.5f;
    if (m & ItemMod::Rusty) return 0.5f;
    return 1.0f;
}

void itemDamageRange(const ItemInstance& item, int* low, int* high) {
    *low = *high = 0;
    // Both outputs were zeroed first, so an item with no row reports 0..0.
    const ItemType* row = itemTypeOf(&item);
    if (!row) return;
    const ItemType& t = *row;
    // Example: min 2, max 6, level 1, Fine. The low end is nearInt(1.5*3) = nearInt(4.5) = 5 and
    // the high end is nearInt(1.5*7) = nearInt(10.5) = 11.
    float m = itemMaterialFactor(item);
    *low = nearInt(m * lowDamageBase(item, t));
    *high = nearInt(m * float(t.maxDamage + itemEnchantment(item)));
}

void itemElementalDamageRange(const ItemInstance& item, int* low, int* high) {
    *low = *high = 0;
    const ItemType* row = itemTypeOf(&item);
    if (!row) return;
    const ItemType& t = *row;
    uint64_t b = item.modifiers;
    float lo = lowDamageBase(item, t);
    float hi = float(t.maxDamage + itemEnchantment(item));
    // Bonuses are added before the material factor, so Mithril triples them too. A plain bit and
    // its burst bit share one test, so each element counts once.
    if (b & (ItemMod::Flaming | ItemMod::FlameBurst)) lo += 1, hi += 6;
    if (b & (ItemMod::Frost | ItemMod::FrostBurst)) lo += 1, hi += 12;
    if (b & (ItemMod::Shock | ItemMod::ShockBurst)) lo += 1, hi += 24;
    float m = itemMaterialFactor(item);
    *low = nearInt(m * lo);
    *high = nearInt(m * hi);
}

// Odd enchantment levels get no extra +7 term: a settled choice, nothing stored depends on it.
int itemMagicWorth(const ItemInstance& item) {
    uint64_t b = item.modifiers;
    int level = itemEnchantment(item);
    int w = level;
    if (b & ItemMod::Flaming) w += 1;
    if (b & ItemMod::Defense) w += 1;
    if (b & ItemMod::Frost) w += 1;
    if (b & ItemMod::Shock) w += 1;
    if (b & ItemMod::Wounding) w += 2;
    if (b & ItemMod::Speed) w += 4;
    if (b & ItemMod::FlameBurst) w += 2;
    if (b & ItemMod::FrostBurst) w += 2;
    if (b & ItemMod::ShockBurst) w += 2;
    if (b & ItemMod::Disruption) w += 2;
    if (b & ItemMod::Superhaste) w += 8;
    const uint64_t attributes[] = {ItemMod::Protection, ItemMod::Dexterity,
                                   ItemMod::Constitution, ItemMod::Strength,
                                   ItemMod::Intelligence, ItemMod::HealthRegeneration,
                                   ItemMod::MagicRegeneration};
    // Each of the seven attribute bits adds the level again. For example, level 3 with Strength
    // and Speed gives 3+4+3 = 10.
    for (uint64_t a : attributes)
        if (b & a) w += level;
    return w;
}

namespace {

int weaponValue(const ItemInstance& item, const ItemType& t) {
    uint64_t b = item.modifiers;
    int level = itemEnchantment(item);
    float m = itemMaterialFactor(item);
    // Rounded here as in itemDamageRange, so the value starts from the same integers the damage
    // range reports.
    float low = float(nearInt(m * lowDamageBase(item, t)));
    float high = float(nearInt(m * float(t.maxDamage + level)));
    if (b & ItemMod::Flaming) low += 6, high += 6;
    if (b & ItemMod::Frost) low += 12, high += 12;
    if (b & ItemMod::Shock) low += 24, high += 24;
    if (b & ItemMod::FlameBurst) low += 8, high += 16;
    if (b & ItemMod::FrostBurst) low += 16, high += 32;
    if (b & ItemMod::ShockBurst) low += 48, high += 64;
    if (b & ItemMod::Wounding) low += 6, high += 6;
    // The multipliers come after every additive bonus above, so they scale the elemental and
    // Wounding additions as well.
    if (b & ItemMod::Superhaste) low *= 3, high *= 3;
    if (b & ItemMod::Speed) low *= 1.5f, high *= 1.5f;
    // Added to both ends; at level 0 powf(0, 1.1) is 0, so nothing is added.
    float enchant = 2.0f * powf(float(level), 1.1f);
    low += enchant;
    high += enchant;
    int category = t.category >= 0 && t.category < 6 ? t.category : 0;
    float factor = categoryValueFactors[category];
    low *= factor;
    high *= factor;
    // The midpoint less a tenth of the spread. Example: ends 4 and 8 after the factor give 6 - 0.4
    // = 5.6, and 5.6^1.95 ≈ 28.8, which becomes ≈ 1151 after *40 and ≈ 575 as the returned value.
    float x = powf((high + low) * 0.5f - (high - low) * 0.1f, 1.95f);
    if (b & ItemMod::Disruption) x *= 1.2f;
    if (b & ItemMod::Keen) x *= 1.5f;
    if (b & ItemMod::Defense) x *= 1.5f;
    x *= 40.0f;
    const uint64_t magical = ItemMod::Level | ItemMod::Flaming | ItemMod::Frost | ItemMod::Shock |
                             ItemMod::Wounding | ItemMod::Speed | ItemMod::FlameBurst |
                             ItemMod::FrostBurst | ItemMod::ShockBurst | ItemMod::Disruption |
                             ItemMod::Superhaste;
    // Level is part of the mask, so any enchantment above 0 also earns the flat 400.
    if (b & magical) x += 400.0f;
    if (b & ItemMod::Jeweled) x *= 2.0f;
    return nearInt(x * 0.5f);
}

int armorValue(const ItemInstance& item, const ItemType& t) {
    uint64_t b = item.modifiers;
    int level = itemEnchantment(item);
    // Starts from stack count times list value. A level above 0 lifts it by a power of level+1 and
    // adds level^1.4*300.
    float v = float(item.count) * float(t.value);
    if (b & ItemMod::Jeweled) v *= 2.0f;
    if (b & ItemMod::Rusty) v *= 0.5f;
    if (level > 0) v = powf(float(level + 1), 0.4f) * v + powf(float(level), 1.4f) * 300.0f;
    if (b & ItemMod::Elven) v *= 1.5f;
    // 2*v*0.5 equals v; only the rounding changes it.
    return nearInt(2.0f * v * 0.5f);
}

int jewelleryValue(const ItemInstance& item, const ItemType& t) {
    uint64_t b = item.modifiers;
    float f = 1.0f;
    // Each later matching test overwrites f, so with several attribute bits the last one in this
    // order decides the factor.
    if (b & ItemMod::Dexterity) f = 1.82f;
    if (b & ItemMod::Constitution) f = 1.6f;
    if (b & ItemMod::Strength) f = 1.82f;
    if (b & ItemMod::Intelligence) f = 1.3f;
    if (b & ItemMod::HealthRegeneration) f = 1.76f;
    if (b & ItemMod::MagicRegeneration) f = 1.79f;
    // Example: Strength at level 2 gives 1.82*3^1.7 ≈ 11.78. A ring raises it to ≈ 12.37, and the
    // value returned is ≈ 3711.
    f = f * powf(float(itemEnchantment(item) + 1), 1.7f);
    if (t.kind == KindRing) f *= 1.05f;
    return nearInt(f * 0.5f * 600.0f);
}

int magicValue(const ItemInstance& item, const ItemType& t) {
    int w = itemMagicWorth(item);
    float v = powf(float(w + 1), 1.1f) * (float(item.count) * float(t.value));
    // Worth 0 leaves a factor of 1, so the value is count times list value, halved. Any worth of 1
    // or more adds 500 before halving.
    if (w >= 1) v += 500.0f;
    return nearInt(v * 0.5f);
}

} // namespace

int computeItemValue(const ItemInstance& item) {
    const ItemType* t = itemTypeOf(&item);
    if (!t) return 0;
    // Order matters: arrows sit in the weapon bag but fall through. Like everything not matched
    // above, they end in magicValue.
    if (t->bag == BagWeapons && t->category != CategoryArrows) return weaponValue(item, *t);
    if (t->bag == BagArmor) return armorValue(item, *t);
    if (t->kind == KindRing || t->kind == KindAmulet) return jewelleryValue(item, *t);
    return magicValue(item, *t);
}

void setItemGlow(const ItemInstance& item, float size) {
    int w = itemMagicWorth(item);
    // Pointed even on the no-glow path; a count of 0 is what stops the layers being drawn.
    haloLayers = itemGlowLayers;
    // Items with no magic worth, or with either fire bit, get no glow.
    if (w < 1 || (item.modifiers & (ItemMod::Flaming | ItemMod::FlameBurst))) {
        haloLayerCount = 0;
        return;
    }
    // Brightness starts at 0.6 and rises 0.025 per worth point, reaching the cap of 1 at worth 16.
    // For example, worth 4 gives 0.7, so the alphas are 44 and 50.
    float b = w * 0.025f + 0.6f;
    if (b > 1.0f) b = 1.0f;
    itemGlowLayers[0].colour[3] = uint8_t(int(b * 64.0f));
    itemGlowLayers[0].width = size * 200.0f;
    itemGlowLayers[1].colour[3] = uint8_t(int(b * 72.0f));
    itemGlowLayers[1].width = size * 100.0f;
    haloLayerCount = 2;
}

// Filling starts from the list prices each time, so a second call gives the same column.
void computeItemTypeValues() {
    // keepListPrices must run before the restore. On the first call it records the compiled
    // prices, which the restore then writes back.
    keepListPrices();
    restoreItemTypeListPrices();
    // Stops at the first nameless row or after kItemTypeCount rows.
    for (int i = 0; i < kItemTypeCount && itemTypeTable[i].name; ++i) {
        ItemInstance scratch{};
        parseItemDescriptor(itemTypeTable[i].name, &scratch);
        // The value functions multiply by count, so a fresh instance is forced to one unit.
        scratch.count = 1;
        itemTypeTable[i].value = computeItemValue(scratch);
    }
}

void restoreItemTypeListPrices() {
    // Before the first keepListPrices nothing has been copied, so this leaves the table untouched.
    if (!listPricesKept) return;
    for (int i = 0; i < kItemTypeCount; ++i) itemTypeTable[i].value = listPrices[i];
}
