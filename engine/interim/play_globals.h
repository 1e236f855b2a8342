#pragma once
// Interim stand-ins for play-loop globals until the game flow provides them.
#include <cstdint>

// No sound effect starts while it is non-zero (3 after each level change).
extern int32_t soundHoldFrames;
// Advanced by every presented frame.
extern int32_t frameCounter;
// Name of the current level.
extern char currentLevelName[];
constexpr int kLevelNameSize = 80;
// Name of the level the heroes left.
extern char previousLevelName[];
// Non-zero ends the play loop (101: the game was completed).
extern int32_t playEndCode;
