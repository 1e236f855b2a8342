#pragma once
// Interim: the recall state and the hero update hooks of the play loop, until the hero
// update lands: flags and positions are plain globals, the calls do nothing.
#include "engine/math/vector.h"

#include <cstdint>

struct Player;

// recallArrival: the heroes arrive by recall; recallSecondFlag: the second recall flag.
#include "player/interim/recall_arrival.h"
extern uint8_t recallSecondFlag;
extern Vec3 recallPositions[2];
// The four per-player word arrays of the recall logic, zeroed at each level change.
extern int32_t recallWords[4][2];

void updateRecall();
// The pad builder.
#include "player/interim/pad_state.h"
// Non-zero while the hero's equipped armour is still streaming.
int32_t streamEquippedArmor(Player* hero);
