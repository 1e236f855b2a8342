#pragma once
// Interim: the least form of the live hero object until the hero object lands: a game
// object with the fields the record rules read and write.
#include "objects/game_object.h"

#include <cstdint>

struct Player : public GameObject {
    // A hero at the origin with no assets or parameters.
    Player();
    int16_t armour = 0;              // creature armour class
    int8_t abilityModifiers[6] = {}; // STR, INT, WIS, DEX, CON, CHA
    int32_t playerIndex = 0;
    float moveDirection[2] = {0, 0}; // this frame's movement direction (not normalised)
};

// Anything that changes what a hero wears calls this; nothing to do without a live hero.
void refreshHeroAppearance(int player);
