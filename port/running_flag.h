#pragma once
// 1 while the program runs; the quit listeners clear it and the game main loop watches it.
// Atomic: the quit arrives on the event thread while the loading screen or the disk-error
// screen may be reading it on another.
#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> runningFlag;
