#pragma once
// Interim: the lightning target ring until the creature classes land.
#include "engine/math/vector.h"

inline constexpr int kZapPointCount = 8;
// The stored points; `zapPointNext` is where the next one goes, `zapPointTotal` how many were
// ever added (the ring holds the last eight).
extern Vec3 zapPoints[kZapPointCount];
extern int zapPointNext;
extern int zapPointTotal;

// Stores the position in the ring; the ninth replaces the first.
void addZapPoint(const Vec3& position);
// Empties the ring.
void clearZapPoints();
