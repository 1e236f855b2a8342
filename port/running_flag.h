#pragma once
// 1 while the program runs; the quit listeners clear it and the game main loop watches it.
#include <cstdint>

extern uint8_t runningFlag;
