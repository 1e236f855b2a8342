#pragma once
// Interim: the light colour at a point until the light grid lands: the scene light's base
// ambient colour, whatever the point.
#include "engine/math/vector.h"

#include <cstdint>

// Red in the low byte, then green, then blue.
uint32_t lightColourAt(const Vec3& position);
