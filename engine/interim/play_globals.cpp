/*
 * Defines the play-loop globals, all zero or empty names at start.
 */
#include "engine/interim/play_globals.h"

int32_t soundHoldFrames = 0;
int32_t frameCounter = 0;
char currentLevelName[kLevelNameSize] = {};
char previousLevelName[kLevelNameSize] = {};
int32_t playEndCode = 0;
