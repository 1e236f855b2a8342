#pragma once
// A world for object tests: flat floors over rectangles, walls as half-planes and blocked
// spots answer the world queries; every hit resolution is recorded. Installs itself while it
// lives.
#include "objects/interim/world_queries.h"

#include <cstdint>
#include <vector>

class GameObject;

namespace testsupport {

struct FakeFloor {
    float minX, minY, maxX, maxY; // covered rectangle
    float height;
};

// Points with nx * x + ny * y + d < 0 are wall; (nx, ny) is a unit normal facing free space.
struct FakeWall {
    float nx, ny, d;
};

struct RecordedHit {
    GameObject* target;
    GameObject* attacker;
    int minDamage, maxDamage, attack, bonus, weaponFlags;
    uint32_t hitFlags;
};

class FakeWorld : public InterimWorld {
public:
    FakeWorld();
    ~FakeWorld() override;
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    // A floor over the whole grid and beyond.
    void addFloor(float height);
    void addFloor(const FakeFloor& floor) { floors.push_back(floor); }
    void addWall(const FakeWall& wall) { walls.push_back(wall); }
    void addBlockedSpot(float x, float y) { blockedSpots.push_back({x, y}); }

    float findFloorBelow(const Vec3& position, float radius) override;
    float findHighestFloor(const Vec3& position, float radius) override;
    float isNearWallSample(const Vec3& position, float radius) override;
    float sweepAgainstWalls(const Vec3& start, Vec3 move, float radius, int wallMask,
                            Vec3* normal) override;

    std::vector<FakeFloor> floors;
    std::vector<FakeWall> walls;
    struct Spot {
        float x, y;
    };
    std::vector<Spot> blockedSpots;
    std::vector<RecordedHit> hits;  // every resolveHit, in order
    int sweeps = 0;                 // calls of sweepAgainstWalls
    int hitResult = 1;              // what resolveHit answers

private:
    float highest(const Vec3& position, float radius, bool below);
    InterimWorld* previous_;
};

// Sets the six view planes to the axis-aligned box min..max (inside is inside the box) and
// the camera eye to eye.
void setTestFrustum(const Vec3& min, const Vec3& max, const Vec3& eye);

} // namespace testsupport
