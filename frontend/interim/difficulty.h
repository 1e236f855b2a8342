#pragma once
// Interim: the game's difficulty global (0..3, chosen for a new game and kept in the save
// header) until the front end lands.
#include <cstdint>

extern int32_t difficulty;
