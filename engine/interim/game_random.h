#pragma once
// Interim: the least form of the engine's shared game random generator until the engine
// math lands.
#include <cstdint>

extern uint32_t gameSeed;

// One step of the shared generator; returns the drawn value 0..65535.
inline uint32_t gameRandom() {
    gameSeed = gameSeed * 1664525u + 1013904223u;
    return gameSeed >> 16;
}
