#pragma once
// Smooth noise for light flicker: four octaves of straight lines between random targets.
#include <cstdint>

inline constexpr int kNoiseTableSize = 256;
extern int16_t noiseTable[kNoiseTableSize];

// Fills noiseTable from gameSeed (the game main sets the seed to 0 first).
void initNoiseTable();
