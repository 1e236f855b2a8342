/*
 * Moves objects one frame at a time. moveObject turns the velocity into this frame's step, slides
 * the mover along the world with slideMove, and relinks it in the object grid. It then pushes the
 * mover out of any overlapping solid object, or lets it stand on one that has a top, and calls
 * touch on both objects. Last it applies gravity and lands the mover on the floor or the top it
 * stands on. stepAgainstWalls makes a single wall sweep and bounces the velocity with bounceOff.
 * Each change of position is followed by relinkInGrid, so the grid always holds the new place.
 */
#include "objects/object_motion.h"

#include "objects/game_object.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPushCapacity = 64; // 63 objects and the closing null
// Taken from verticalSpeed, which is in units per second and divided by 60 when applied. Falling
// from rest gives a speed of -9 and a drop of 0.15 after one frame.
constexpr float kGravityPerFrame = 9.0f;
// Lies below any floor, so the max with the floor picks the floor when no object top was found to
// stand on.
constexpr float kNoStand = -100000.0f;

} // namespace

bool slideMove(Vec3* position, Vec3* move, float r, int mode, Vec3* contactNormal) {
    bool hit = false;
    float remaining = 1.0f;
    Vec3 n = {0, 0, 0};
    // Each sweep tries the fraction of the move that is still left. The loop stops after 11
    // sweeps, or once 0.001 or less remains.
    for (int sweep = 0; sweep < 11 && remaining > 0.001f; ++sweep) {
        const Vec3 part = {move->x * remaining, move->y * remaining, move->z * remaining};
        const float f = sweepAgainstWalls(position, part, r, mode, &n);
        position->x += part.x * f;
        position->y += part.y * f;
        position->z += part.z * f;
        remaining -= f;
        if (remaining > 0.001f) {
            hit = true;
            // Drop the part of the move into the surface, and stay 0.001 clear of it.
            const float u = 0.001f - (move->x * n.x + move->y * n.y + move->z * n.z);
            // u is positive only when the move heads into the surface or runs along it within
            // 0.001. For n=(1,0,0) and move=(-2,0,0), u=2.001 and the move becomes (0.001,0,0).
            if (u > 0) {
                move->x += n.x * u;
                move->y += n.y * u;
                move->z += n.z * u;
            }
        }
    }
    // This is the normal held after the last sweep, which is not always the one that stopped the
    // move.
    if (contactNormal) *contactNormal = n;
    return hit;
}

// For n=(1,0) and x=-4, m=4.001 and x becomes 2.0015. The 1.5 factor turns the velocity away from
// the wall rather than just stopping it.
void bounceOff(float nx, float ny, float& x, float& y) {
    const float m = 0.001f - ((nx * x) + (ny * y));
    if (m > 0) {
        x += (nx * m) * 1.5f;
        y += (ny * m) * 1.5f;
    }
}

void stepAgainstWalls(GameObject* object, float dx, float dy, float& bx, float& by) {
    // The negated test also skips a NaN step.
    if (!((dx * dx) + (dy * dy) > 0.001f)) return;
    Vec3 normal{0, 0, 0};
    float f = sweepAgainstWalls(&object->position, Vec3{dx, dy, 0}, object->radius, 1, &normal);
    // Already against a wall: no move, but the bounce below still turns it away.
    if (f < 0) f = 0;
    object->position.x += dx * f;
    object->position.y += dy * f;
    relinkInGrid(object);
    // A fraction under 1 means a wall cut the step short.
    if (f < 1.0f) bounceOff(normal.x, normal.y, bx, by);
}

int moveObject(GameObject* mover, Vec3* velocity) {
    int result = 0;
    // This divides the caller's velocity in place. For example, 120 units per second becomes a
    // step of 2.
    velocity->x /= 60.0f;
    velocity->y /= 60.0f;
    velocity->z /= 60.0f;
    const Vec3 step = *velocity;
    if (step.x * step.x + step.y * step.y + step.z * step.z > 0.001f) {
        // This is a copy, because slideMove rewrites the move it is given.
        Vec3 slid = step;
        if (slideMove(&mover->position, &slid, mover->radius, 1, nullptr)) result |= MoveHitWorld;
        relinkInGrid(mover);
    }

    GameObject* found[kPushCapacity];
    // The box covers the mover's circle, extended 1000 below and above, so objects at any nearby
    // height are found.
    const Vec3 lo = {mover->position.x - mover->radius, mover->position.y - mover->radius,
                     mover->position.z - 1000.0f};
    const Vec3 hi = {mover->position.x + mover->radius, mover->position.y + mover->radius,
                     mover->position.z + 1000.0f};
    const int n = queryObjectsInBox(&lo, &hi, found, kPushCapacity);
    float standHeight = kNoStand;
    for (int i = 0; i < n; ++i) {
        GameObject* o = found[i];
        if (o == mover || (o->flags & NotSolid)) continue;
        const float ox = mover->position.x - o->position.x;
        const float oy = mover->position.y - o->position.y;
        const float dist = std::sqrt(ox * ox + oy * oy);
        const float sum = mover->radius + o->radius;
        // Only overlapping circles go on. With radii 10 and 10 at distance 15, the circles overlap
        // by 5.
        if (!(sum > dist + 0.001f)) continue;
        const bool noPush = (o->flags & PassThrough) || (mover->flags & NotPushedOut);
        if ((o->flags | mover->flags) & HasTop) {
            const float moverTop = mover->position.z + mover->height;
            const float otherTop = o->position.z + o->height;
            // These objects don't overlap in height. Either the other's base is within 3 of the
            // mover's top or above it, or the mover is above the other's top.
            if (o->position.z + 3.0f > moverTop || mover->position.z > otherTop) continue;
            // When the mover's feet are within 5 below the other's top, it stands on that top
            // instead of being pushed. Objects stood on are not touched.
            if (otherTop - mover->position.z < 5.0f && !noPush) {
                standHeight = std::max(standHeight, otherTop);
                continue;
            }
        }
        if (!noPush && dist > 0.001f) {
            // This scales the offset to exactly the missing gap. With sum 20 and dist 15, k is 1/3
            // and the push is (5,0), which sets the distance to 20. A wall can still stop the push
            // short. Coincident centres are never pushed.
            const float k = (sum - dist) / dist;
            Vec3 push = {k * ox, k * oy, 0.0f};
            slideMove(&mover->position, &push, mover->radius, 1, nullptr);
            relinkInGrid(mover);
            result |= MovePushed;
        }
        o->touch(mover);
        mover->touch(o);
    }

    const float floor = findFloorBelow(&mover->position, mover->radius);
    const float ground = std::max(standHeight, floor);
    mover->verticalSpeed -= kGravityPerFrame;
    mover->position.z += mover->verticalSpeed / 60.0f;
    // Within 0.01 above the ground, the mover snaps to it. Landing is reported only while it is
    // falling.
    if (ground >= mover->position.z - 0.01f) {
        mover->position.z = ground;
        if (mover->verticalSpeed < 0) {
            mover->verticalSpeed = 0;
            result |= MoveLanded;
        }
    }
    return result;
}
