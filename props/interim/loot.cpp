/*
 * Appends each dropLoot call's arguments, in call order, to lootDropLog; nothing is dropped into
 * the world.
 */
#include "props/interim/loot.h"

std::vector<LootDrop> lootDropLog;

void dropLoot(const Vec3& position, int16_t heading, float spread, int32_t pieces,
              float goldFactor, float goldChance, float lootLevel, float itemChance) {
    lootDropLog.push_back(LootDrop{position, heading, spread, pieces, goldFactor, goldChance,
                                   lootLevel, itemChance});
}
