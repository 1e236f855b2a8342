#pragma once
// Line of sight, projectile paths, steering probes and camera collision: how far a point
// travels along a direction before it meets the ground or a wall of a world (with objects:
// objects/object_sweeps.h); and the light factor of the shadow bit grid.
#include "engine/math/vector.h"

#include <cstdint>

// The multiple t of the direction at which the point first meets ground or a wall (a sample
// sharing a bit with the wall mask is a wall at any height), or -1 when nothing is met within
// `limit` multiples. On return the position holds the start of the 240-unit step in which the
// search ended and the direction its normalised form (x, y a unit horizontal direction, z the
// height change per 4 units of travel).
float sweepWorld(uint8_t* world, Vec3* position, Vec3* direction, float limit, int wallMask);
// Where (in multiples of (dx, dy)) a ray from (px, py) is inside the square -edge..edge on
// both axes; false when never. Keeps the step loops short for rays from far away or with
// huge limits: tiles and grid objects all lie inside such a square.
bool squareSpan(double px, double py, double dx, double dy, double edge, double& enter,
                double& exit);
// The light factor of a point from currentWorld's shadow bits: 0.25 (dark) to 1.
float sampleShadowGrid(const Vec3* position);
