#pragma once
// Random items worth at most a target value, with random enchantments, elements,
// properties and materials as far as the value allows.
#include "player/items.h"

#include <cstdint>

constexpr uint64_t kModifierTableEnd = ~uint64_t(0);
// Each list ends with an entry of all bits set.
extern const uint64_t ringModifierTable[8];
extern const uint64_t weaponModifierTable[26];
extern const uint64_t weaponModifierTableTop[31];
extern const uint64_t armorModifierTable[6];
extern const uint64_t armorModifierTableTop[16];

// 1 and the item made, or 0 with the instance untouched. bag 0..2, or -1 for any bag.
int pickRandomItem(ItemInstance* item, int target, int bag);
// Whether a row may come out of pickRandomItem for that target and bag.
bool isRandomItemEligible(const ItemType& row, int target, int bag);
