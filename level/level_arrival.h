#pragma once
// How the heroes arrive in the next level after a recall: the marks the recall sets
// (player/recall.h) and the level change and the hero start point read.
#include "engine/math/vector.h"

#include <cstdint>

// The next level places the heroes at recallPositions (a recall back from a hub).
extern uint8_t recallArrival;
// The next level is a hub reached by recall (cleared by the level change after placing the
// heroes).
extern uint8_t recallSecondFlag;
// Spawn positions of both heroes for the next level.
extern Vec3 recallPositions[2];
