#pragma once
// Interim: object tests written before the world block existed install a plane-and-wall world
// that answers the world queries in place of currentWorld. The real queries
// (objects/world/collision_queries.h) ask it first; with none installed they read the block.
#include "engine/math/vector.h"

class InterimWorld {
public:
    virtual ~InterimWorld() = default;
    virtual float findFloorBelow(const Vec3& position, float radius) = 0;
    virtual float findHighestFloor(const Vec3& position, float radius) = 0;
    virtual float isNearWallSample(const Vec3& position, float radius) = 0;
    virtual float sweepAgainstWalls(const Vec3& start, Vec3 move, float radius, int wallMask,
                                    Vec3* normal) = 0;
};

// Installs the world (null for none); returns the previous one.
InterimWorld* setInterimWorld(InterimWorld* world);
InterimWorld* interimWorld();
