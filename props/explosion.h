#pragma once
// The fiery explosion burst (fire bolts, the meteor, exploding arrows, breaking containers)
// and the after-effect of a disruption hit that destroys an undead creature: the body is
// hidden and dissolves into motes from every point of its posed model.
#include "engine/math/angle16.h"
#include "engine/math/vector.h"

#include <cstdint>

class GameObject;
struct AnimChannelStack;

// 44 sparks, then 32 pieces of debris traced along their fall: 684 particles.
void spawnExplosionBurst(const Vec3* position);

// The victim (not drawn from now on) dissolves into motes from every point of its model, posed
// and placed as it is drawn: as many from a point as its cubed size pays for, the debt of a
// large point carried over to the next. The cue plays at the position. Nothing without a
// model; a model without points only hides the victim and plays the cue.
void spawnDisruptionDissolve(GameObject* victim, const uint8_t* model, AnimChannelStack* pose,
                             const Vec3& position, Angle16 heading, float scale,
                             float forwardOffset);
