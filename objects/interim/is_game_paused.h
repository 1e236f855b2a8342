#pragma once
// Interim stand-in for the shared pause test until the play tasks provide it.
#include <cstdint>

// 1 when a menu or screen has paused the game.
int32_t isGamePaused();
