#pragma once
// Numbers behind an item: enchantment, material, damage ranges, magic worth, value and glow.
// All arithmetic is single-precision; stored values depend on it.
#include "player/items.h"

struct HaloLayer;

extern const float categoryValueFactors[6];
// The two glow layers items are drawn with; setItemGlow rewrites alphas and sizes.
extern HaloLayer itemGlowLayers[2];

int itemEnchantment(const ItemInstance& item);
float itemMaterialFactor(const ItemInstance& item);
void itemDamageRange(const ItemInstance& item, int* low, int* high);
void itemElementalDamageRange(const ItemInstance& item, int* low, int* high);
int itemMagicWorth(const ItemInstance& item);
int computeItemValue(const ItemInstance& item);
void setItemGlow(const ItemInstance& item, float size);
// Start-up: the value column becomes the value of a one-unit instance of each row.
void computeItemTypeValues();
// Puts the list prices back (tests and tools that need the table as compiled).
void restoreItemTypeListPrices();
