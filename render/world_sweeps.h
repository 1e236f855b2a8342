#pragma once
// Line of sight, projectile paths, steering probes and camera collision: how far a point
// travels along a direction before it meets the ground or a wall of a world (and, with
// objects, the first game object on the way); and the light factor of the shadow bit grid.
#include "engine/math/vector.h"

#include <cstdint>

class GameObject;

// The multiple t of the direction at which the point first meets ground or a wall (a sample
// sharing a bit with the wall mask is a wall at any height), or -1 when nothing is met within
// `limit` multiples. On return the position holds the start of the 240-unit step in which the
// search ended and the direction its normalised form (x, y a unit horizontal direction, z the
// height change per 4 units of travel).
float sweepWorld(uint8_t* world, Vec3* position, Vec3* direction, float limit, int wallMask);
// sweepWorld on copies, then the objects of the ActorGrid along the path (as endless
// cylinders), except `ignore` and objects flagged NotSolid or NotSwept. The hit object (or
// null) goes to *hitObject when given. The direction's x and y become the 240-unit step.
float sweepWorldAndObjects(uint8_t* world, const Vec3* position, Vec3* direction, float limit,
                           GameObject* ignore, GameObject** hitObject, int wallMask);
// The light factor of a point from currentWorld's shadow bits: 0.25 (dark) to 1.
float sampleShadowGrid(const Vec3* position);
