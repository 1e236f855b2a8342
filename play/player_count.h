#pragma once
// The number of players in the game (1 or 2); the hero records, the renderer's clip rule and
// the camera shake's rumble read it. Main thread only.
#include <cstdint>

extern int32_t playerCount;
