#pragma once
// The number of players in the game (1 or 2), set by the menus and the loads and read by
// nearly every folder.
#include <cstdint>

extern int32_t playerCount;
