#pragma once
// Calls from the renderer up into the game flow, installed by the game's start-up.
#include <cstdint>

// Non-zero while the game is paused (menus, modal messages): decals stop growing and the
// bolts stop wandering. Null: never paused.
extern int32_t (*gamePausedHook)();
inline bool gamePausedForEffects() { return gamePausedHook && gamePausedHook() != 0; }
