#pragma once
// Interim: the least form of the live hero object until the hero object lands: a creature
// with the fields the record rules read and write.
#include "creatures/creature.h"

#include <cstdint>

struct Player : public Creature {
    // A hero at the origin with no assets or parameters.
    Player();
    // Player `index` standing at a start point with a heading.
    Player(const Vec3* position, int16_t heading, int32_t index);
    // The hero's block effect when it deflects a missile (nothing yet).
    void playBlockSparks();
    int8_t abilityModifiers[6] = {}; // STR, INT, WIS, DEX, CON, CHA
    float moveDirection[2] = {0, 0}; // this frame's movement direction (not normalised)
    float moveVelocity[2] = {0, 0};  // horizontal velocity, units per second
    // The kinds of the last hit (the creature part books the rest; the real hero's reaction
    // comes with the hero update).
    uint32_t lastDamageKinds = 0;
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    int8_t jumping = 0;              // set when a jump starts, cleared on landing
    int16_t hideCountdown = 0;       // frames the healing effect still hides the hero
};

// Anything that changes what a hero wears calls this; nothing to do without a live hero.
void refreshHeroAppearance(int player);
// A one-shot flag of the hero update; a new game clears it.
extern int32_t heroOneShotFlag;
