/*
 * Builds the interim creature: the base constructor runs, IsCreature is set and the serial counter
 * advances.
 */
#include "objects/interim/creature.h"

#include "objects/object_flags.h"

uint8_t creatureSerialCounter = 0;

Creature::Creature(const Vec3* position, AssetTable* assets, ObjectParams params)
    : GameObject(position, assets, params) {
    flags |= IsCreature;
    ++creatureSerialCounter;
}
