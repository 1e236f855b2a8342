#include "objects/interim/world_queries.h"

namespace {
InterimWorld* world = nullptr;
constexpr float kNoGround = -1000000.0f;
} // namespace

InterimWorld* setInterimWorld(InterimWorld* w) {
    InterimWorld* old = world;
    world = w;
    return old;
}

float findFloorBelow(const Vec3* p, float r) { return world ? world->findFloorBelow(*p, r) : kNoGround; }
float findHighestFloor(const Vec3* p, float r) {
    return world ? world->findHighestFloor(*p, r) : kNoGround;
}
float isNearWallSample(const Vec3* p, float r) { return world ? world->isNearWallSample(*p, r) : 0.0f; }
float sweepAgainstWalls(const Vec3* start, Vec3 move, float r, int mask, Vec3* normal) {
    return world ? world->sweepAgainstWalls(*start, move, r, mask, normal) : 1.0f;
}
