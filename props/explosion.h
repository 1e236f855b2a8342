#pragma once
// The fiery explosion burst (fire bolts, the meteor, exploding arrows, breaking containers)
// and the after-effect of a disruption hit that destroys an undead creature: the body is
// hidden and dissolves into motes from every point of its posed model.
#include "engine/math/vector.h"

// 44 sparks, then 32 pieces of debris traced along their fall: 684 particles.
void spawnExplosionBurst(const Vec3* position);
