#pragma once
// Interim: the world collision queries until the world block lands. With no world installed
// there is no ground (-1000000), no wall and nothing stops a move; tests install a world
// that answers them.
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

// The highest ground within the radius no higher than the position's height + 12.
float findFloorBelow(const Vec3* position, float radius);
// The highest ground within the radius at any height; -1000000 when there is none.
float findHighestFloor(const Vec3* position, float radius);
// 1.0 when a wall sample lies within the radius, else 0.0.
float isNearWallSample(const Vec3* position, float radius);
// The fraction of the move a circle of the radius can make before a wall stops it (1 when
// nothing does); the normal receives the horizontal contact normal when it is stopped.
float sweepAgainstWalls(const Vec3* start, Vec3 move, float radius, int wallMask, Vec3* normal);
