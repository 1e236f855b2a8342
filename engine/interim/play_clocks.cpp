/*
 * Defines the play-loop clocks and the pending level name, all zero or empty at start.
 */
#include "engine/interim/play_clocks.h"

int32_t gameTick = 0;
int32_t settleFrames = 0;
int32_t cutBlackFrames = 0;
char nextLevelName[kLevelNameBytes] = {};
uint8_t playRunning = 0;
