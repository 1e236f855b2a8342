#pragma once
// Interim: the HUD's coin effect until the HUD lands: the gold goes to the player's record
// and the launch is only counted.
#include "engine/math/vector.h"

#include <cstdint>

extern int32_t coinEffectLaunches;

// Adds the amount to the player's gold (held at INT32_MAX) and would send a coin sprite from
// the world position toward the HUD. An unknown player index changes nothing.
void addGoldWithCoinEffect(int player, Vec3 position, int32_t amount);
