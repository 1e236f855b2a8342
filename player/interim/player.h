#pragma once
// Interim: the least form of the live hero object until the hero object lands: the fields
// the record rules read and write.
#include "engine/math/vector.h"

#include <cstdint>

struct Player {
    Vec3 position;
    int16_t armour;              // creature armour class
    int8_t abilityModifiers[6];  // STR, INT, WIS, DEX, CON, CHA
    int32_t playerIndex;
};

// Anything that changes what a hero wears calls this; nothing to do without a live hero.
void refreshHeroAppearance(int player);
