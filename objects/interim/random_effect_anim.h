#pragma once
// Interim stand-in for the random effect animation that sound events with index -2 play.
#include "engine/math/vector.h"

#include <cstdint>

void playRandomEffectAnim(const Vec3& position, int32_t kind);
