#pragma once
// A free spot to place an object: tried against the world's floors and walls and the solid
// objects of the ActorGrid.
#include "engine/math/vector.h"

// A spot within spread of around, on a floor no more than 6 units above it, clear of wall
// samples and of solid objects within r. Never fails: after 50 tries the last candidate that
// passed the world tests (or around) is given.
Vec3* findFreeSpot(Vec3* out, const Vec3* around, int spread, int r);
