#pragma once
// Checks of numbers read from files: a NaN or an infinity in a position spreads through every
// sum and conversion after it.
#include "engine/math/vector.h"

#include <cmath>

inline bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
