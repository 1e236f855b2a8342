#pragma once
// Loot: thrown item drops, the gold, consumable and random item a dying creature leaves, and
// the potion chooser shared with containers and chests. Every draw is GameRandom's.
#include "engine/math/vector.h"
#include "player/items.h"

#include <cstdint>

class PhProp;

// {p_half, p_normal, p_triple}: the odds that a creature's random item is worth 0.5, 1 or 3
// times its base, by loot tier.
extern const float LootOddsTable[12][3];

// A thrown PhProp carrying the item the text names, 36 units above the point; null when no
// pooled object is free.
PhProp* spawnItemDrop(const Vec3& position, const char* itemText);
// Gold piles, a potion or arrows and a random item, scaled by the level, the difficulty, the
// number of players and the tier.
void dropLoot(const Vec3& position, int16_t heading, float heightOffset, float throwSpeed,
              float goldAmount, float goldChance, float tier, float itemChance);
// A thrown drop carrying the item (PhProp, part mask 1, flags 0x441) aimed within 45 degrees
// of the heading at 24 x speed; null when no pooled object is free.
PhProp* throwItemAimed(const Vec3& from, int16_t heading, float speed, const ItemInstance& item);
// A potion of the level's strength (arrows or a recall potion in the top band).
void pickPotion(ItemInstance* item);
// The value factor of a random item for a tier and a draw u in [0, 1): 0.5, 1 or 3.
float lootValueFactor(float tier, float u);
