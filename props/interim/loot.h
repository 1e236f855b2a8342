#pragma once
// Interim: a dying monster's loot until the loot Part lands. The call is only logged (its
// arguments, in order) so that the classes' choices can be checked; nothing is dropped.
#include "engine/math/vector.h"

#include <cstdint>
#include <vector>

struct LootDrop {
    Vec3 position;
    int16_t heading;
    float spread;
    int32_t pieces;
    float goldFactor;
    float goldChance;
    float lootLevel;
    float itemChance;
};
extern std::vector<LootDrop> lootDropLog;

void dropLoot(const Vec3& position, int16_t heading, float spread, int32_t pieces,
              float goldFactor, float goldChance, float lootLevel, float itemChance);
