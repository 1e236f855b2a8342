#pragma once
// Interim: the least of the Creature base until it lands: the burn timer that area fire
// sets and the serial counter that the level unload resets.
#include "objects/game_object.h"

#include <cstdint>

class Creature : public GameObject {
public:
    Creature(const Vec3* position, AssetTable* assets, ObjectParams params);
    float burnTime = 0.0f;  // seconds of burning left
};

// Given to each constructed creature, then raised by one (wraps at 256).
extern uint8_t creatureSerialCounter;
