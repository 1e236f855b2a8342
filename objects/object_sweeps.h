#pragma once
// Sweeps of a world and the objects of the ActorGrid: how far a point travels along a direction
// before it meets the ground, a wall or the first game object on the way.
#include "engine/math/vector.h"

#include <cstdint>

class GameObject;

// sweepWorld on copies, then the objects of the ActorGrid along the path (as endless
// cylinders), except `ignore` and objects flagged NotSolid or NotSwept. The hit object (or
// null) goes to *hitObject when given. The direction's x and y become the 240-unit step.
float sweepWorldAndObjects(uint8_t* world, const Vec3* position, Vec3* direction, float limit,
                           GameObject* ignore, GameObject** hitObject, int wallMask);
