#pragma once
// The shared linear congruential generator of the game logic. Game code steps it inline
// wherever it needs a number, so the order of draws is behaviour: a level replays the same
// way from the same seed.
#include <cstdint>

#include "engine/math/vector.h"

extern uint32_t gameSeed;

struct GameRandom {
    static constexpr uint32_t step(uint32_t seed) { return seed * 1664525u + 1013904223u; }
    // Two and three steps at once.
    static constexpr uint32_t step2(uint32_t seed) { return seed * 389569705u + 1196435762u; }
    static constexpr uint32_t step3(uint32_t seed) { return seed * 2940799637u - 775096599u; }
    static constexpr uint32_t value(uint32_t seed) { return seed >> 16; }
};

// Steps gameSeed once and returns the value drawn (0..65535).
inline uint32_t gameRandom() {
    gameSeed = GameRandom::step(gameSeed);
    return GameRandom::value(gameSeed);
}

// Draws x, y, z (each value / 65536 * 2 - 1) until the point lies in the unit sphere.
void randomInUnitSphere(Vec3& out);
