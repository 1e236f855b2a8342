#pragma once
// The recall: a countdown after which the heroes go from a level to the hub of its act, or
// from a hub back to the place they left; the level change reads its arrival marks.
#include "engine/math/vector.h"
#include "level/level_arrival.h"

#include <cstdint>

// Frames left of a recall in progress (the pause menu's recall sets 60; the level teardown
// clears it). The heroes read the neutral pad meanwhile.
extern int32_t recallCountdown;
// The four per-player word arrays of the recall logic, zeroed at each level change.
extern int32_t recallWords[4][2];

// Once per presented frame from the play loop.
void updateRecall();
// The hub levels of the four acts.
bool isHubLevel(const char* name);
