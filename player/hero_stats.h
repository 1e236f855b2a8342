#pragma once
// Numbers derived from a hero record: abilities with their modifiers, maxima, armour class,
// carried weight and feat levels.
#include <cstdint>

// The player's level in a feat; 0 for a player index other than 0 or 1, a bit the class's
// table does not list, or a negative level byte.
int getFeatLevel(int player, uint64_t featBit);
// Every player below playerCount with a live hero.
void recomputePlayerStats();
// 0 without a live hero.
int computeArmorClass(int player);
void updateCarriedWeight(int player);
