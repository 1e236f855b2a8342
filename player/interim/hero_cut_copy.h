#pragma once
// Interim: the hero's cut copy and standing set until the hero Part lands. A cut copy is a
// hero object a cut scene builds for its actor row: not the player's live hero, drawn from
// the live hero's assets, moved only by its animation.
#include "engine/math/angle16.h"
#include "engine/math/vector.h"

#include <cstdint>

struct Player;

// A cut copy of player `index` at the position and heading, in hero state 2; null when the
// pools are full.
Player* createCutPlayer(const Vec3* position, Angle16 heading, int32_t index);
// The hero's standing set as when a hero is built: its four standing clips as four looping,
// held, kept channels, the first at full weight; hero state 2. `plainSet` takes rows 8, 13,
// 14 and 15 (level flag 0x20) instead of the weapon style's.
void resetHeroStanding(Player* hero, bool plainSet);
