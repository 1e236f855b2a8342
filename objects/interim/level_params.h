#pragma once
// Interim: the values of the current level's parameter row that creature, loot and renderer
// code read, until the level loader lands with its table.
#include <cstdint>

// The level's grade: creature statistics and loot scale with it.
extern float levelGrade;
// The level's flag word (0x40000 icy ground, 0x80000, 0x100000 and 0x200000 harder levels).
extern uint32_t levelFlags;
// Background grey levels (0..255) at low and high camera heights.
extern int32_t levelBackgroundLow;
extern int32_t levelBackgroundHigh;
