#pragma once
// The plain movement step of objects that do not move like creatures: slide along the
// world, push out of other objects and touch them, fall and land.
#include "engine/math/vector.h"

class GameObject;

// Result bits of moveObject.
enum MoveResult : int {
    MoveHitWorld = 1,
    MovePushed = 2,
    MoveLanded = 4,
};

// Moves the circle at position by move against the world, sliding along what it meets (at
// most 11 sweeps). The slid move stays in `move`; true when anything stopped it; the last
// contact normal goes to contactNormal when given.
bool slideMove(Vec3* position, Vec3* move, float r, int mode, Vec3* contactNormal);
// One frame of movement: velocity (units per second) becomes this frame's step in place.
// Returns MoveResult bits.
int moveObject(GameObject* object, Vec3* velocity);

// x, y += n m 1.5 when m = 0.001 - n.(x, y) is positive: a bounce off a wall or a neighbour
// (n horizontal).
void bounceOff(float nx, float ny, float& x, float& y);
// One step (dx, dy) of a prop-like object against the walls (mode 1), skipped when its squared
// length is 0.001 or less: the object moves as far as the walls let it and is relinked in the
// grid; when a wall stopped it, (bx, by) bounces off the wall's normal.
void stepAgainstWalls(GameObject* object, float dx, float dy, float& bx, float& by);
