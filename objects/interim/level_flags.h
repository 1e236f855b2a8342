#pragma once
// Interim: the current level's flag word until the level loader lands (set at level load).
#include <cstdint>

extern uint32_t levelFlags;
