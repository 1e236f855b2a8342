// Hero statistics.
#include "player/hero_stats.h"

#include "player/feats.h"
#include "player/player.h"
#include "player/player_record.h"

namespace {

// Per-class numbers indexed by heroClass: hitDie is the hit points per earned level before the
// constitution modifier, manaBase the mana at level 1, and manaPerLevel the mana for each later
// level.
struct ClassConstants {
    int hitDie;
    int manaBase;
    int manaPerLevel;
};
constexpr ClassConstants kClassConstants[kHeroClasses] = {
    {12, 10, 6}, {11, 16, 11}, {13, 8, 5}, {8, 7, 3}};

// A score of 10 or 11 gives 0, 15 gives 2 and 20 gives 5; scores below 10 clamp to 0, so a low
// ability never lowers a derived value.
int abilityModifier(int32_t a) {
    int m = (a - 10) / 2; // rounds toward zero
    return m < 0 ? 0 : m;
}

// Clamped to 0..2 so the loop in recomputePlayerStats never indexes past the two player records.
int playersInPlay() { return playerCount < 0 ? 0 : (playerCount > 2 ? 2 : playerCount); }

void recompute(int p) {
    PlayerRecord& r = playerRecords[p];
    Player* hero = r.player;
    if (!hero || r.heroClass < 0 || r.heroClass >= kHeroClasses) return;
    const ClassConstants& k = kClassConstants[r.heroClass];

    // Abilities restart from the base scores each time, so item bonuses never stack over repeated
    // recomputes.
    for (int a = 0; a < 6; ++a) r.abilities[a] = r.baseAbilities[a];
    for (int s = 0; s < kEquipSlots; ++s) {
        const ItemInstance* item = resolveItemRef(&r, r.equipment[s]);
        if (!item) continue;
        // Each matching modifier flag on an item adds its item level to that ability, so one item
        // can raise several abilities.
        int e = itemLevel(*item);
        if (item->modifiers & ItemMod::Strength) r.abilities[AbilitySTR] += e;
        if (item->modifiers & ItemMod::Intelligence) r.abilities[AbilityINT] += e;
        if (item->modifiers & ItemMod::Dexterity) r.abilities[AbilityDEX] += e;
        if (item->modifiers & ItemMod::Constitution) r.abilities[AbilityCON] += e;
    }
    for (int a = 0; a < 6; ++a) hero->abilityModifiers[a] = int8_t(abilityModifier(r.abilities[a]));

    r.hitPointsPerLevel = int8_t(k.hitDie + hero->abilityModifiers[AbilityCON]);
    // Example: class 0 (hit die 12) with CON 14 (modifier 2) at earned level 3 and no Toughness
    // gets 14 per level, 42 in all.
    r.maxHitPoints = float(r.hitPointsPerLevel * r.earnedLevel +
                           3 * getFeatLevel(p, Feat::Toughness));
    // Only intelligence gained above the starting score adds mana, 5 per point. Example: class 1
    // at level 3 with INT 2 over its start and no Willpower gets 16 + 10 + 22 = 48.
    r.maxMana = float(k.manaBase +
                      5 * (r.abilities[AbilityINT] - r.startingAbilities[AbilityINT]) +
                      (r.earnedLevel - 1) * k.manaPerLevel + 5 * getFeatLevel(p, Feat::Willpower));
    if (r.heroClass == HeroDrow) r.attackBonus = 50;
    // Current mana and hit points are cut to the new maxima, so removing an item can lower them.
    if (r.mana > r.maxMana) r.mana = r.maxMana;
    if (r.hitPoints > r.maxHitPoints) r.hitPoints = r.maxHitPoints;
    r.maxWeight = float(10 * r.abilities[AbilitySTR] + 15 * getFeatLevel(p, Feat::Endurance));
}

const ItemInstance* wieldedWeapon(PlayerRecord& r) {
    // Only sets 0 and 1 exist; any other index yields no weapon.
    if (r.currentWeaponSet < 0 || r.currentWeaponSet > 1) return nullptr;
    return resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), r.currentWeaponSet));
}

} // namespace

int getFeatLevel(int player, uint64_t featBit) {
    int row = featRowOf(player, featBit);
    if (row < 0) return 0;
    int8_t level = playerRecords[player].featLevels[row];
    return level < 0 ? 0 : level;
}

void recomputePlayerStats() {
    for (int p = 0; p < playersInPlay(); ++p) recompute(p);
}

int computeArmorClass(int player) {
    PlayerRecord* rp = playerRecordAt(player);
    if (!rp || !rp->player) return 0;
    PlayerRecord& r = *rp;
    const ItemInstance* weapon = wieldedWeapon(r);
    const ItemType* weaponType = itemTypeOf(weapon);
    int ac = 10;
    // Example: a Defense weapon of item level 3 starts the class at 12 instead of 10.
    if (weapon && (weapon->modifiers & ItemMod::Defense)) ac = 10 + (itemLevel(*weapon) + 1) / 2;
    bool bowInHand = weaponType && weaponType->category == CategoryBow;
    for (int s = 0; s < kEquipSlots; ++s) {
        const ItemInstance* item = resolveItemRef(&r, r.equipment[s]);
        // A shield's armour does not count while a bow is wielded.
        if (!item || (s == SlotShield && bowInHand)) continue;
        const ItemType* t = itemTypeOf(item);
        if (!t || t->bag != BagArmor) continue;
        // Only the low 16 bits of armorBonus are the bonus; armour whose bonus is 0 adds nothing,
        // not even its item level.
        int v = t->armorBonus & 0xFFFF;
        if (v == 0) continue;
        ac += v + itemLevel(*item) - ((item->modifiers & ItemMod::Rusty) ? 1 : 0);
    }
    for (int s : {int(SlotRing), int(SlotSecondRing), int(SlotAmulet)}) {
        const ItemInstance* item = resolveItemRef(&r, r.equipment[s]);
        if (item && (item->modifiers & ItemMod::Protection)) ac += itemLevel(*item);
    }
    ac += r.player->abilityModifiers[AbilityDEX] + getFeatLevel(player, Feat::Dodge);
    if (resolveItemRef(&r, r.equipment[SlotShield])) ac += getFeatLevel(player, Feat::ShieldExpert);
    return ac;
}

void updateCarriedWeight(int player) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r) return;
    bool arcaneQuiver = getFeatLevel(player, Feat::ArcaneQuiver) > 0;
    float total = 0.0f;
    for (const InventoryBag& b : r->bags) {
        // The count is clamped to 0..kBagCapacity so a bad count from a record cannot read past
        // the bag.
        int used = b.count < 0 ? 0 : (b.count > kBagCapacity ? kBagCapacity : b.count);
        for (int i = 0; i < used; ++i) {
            const ItemType* t = itemTypeOf(&b.items[i]);
            if (!t) continue;
            float w = float(b.items[i].count) * t->weight;
            // The two halvings stack: an elven quiver with ArcaneQuiver weighs a quarter.
            if (b.items[i].modifiers & ItemMod::Elven) w *= 0.5f;
            if (t->kind == KindQuiver && arcaneQuiver) w *= 0.5f;
            total += w;
        }
    }
    r->carriedWeight = total;
}
