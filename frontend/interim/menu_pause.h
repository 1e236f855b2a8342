#pragma once
// Interim stand-in for the front end's pause flag until the virtual controls provide it.
#include <cstdint>

// Non-zero while a menu or screen pauses the game.
extern int32_t menuPaused;
