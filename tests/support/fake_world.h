#pragma once
// A world for object tests, described by shapes: flat floors over rectangles, walls as
// half-planes and single wall samples. Each change builds it again as a real world block
// (floor tiles with height fields, a wall tile) and makes that currentWorld while the
// FakeWorld lives. Every hit resolution is recorded as well.
#include "engine/math/vector.h"

#include <cstdint>
#include <vector>

class GameObject;

namespace testsupport {

struct FakeFloor {
    float minX, minY, maxX, maxY; // covered rectangle
    float height;
};

// A water surface over the box (world units).
struct FakeWater {
    float minX, minY, minZ, maxX, maxY, maxZ;
};

// Points with nx * x + ny * y + d <= 0 are wall; (nx, ny) is a unit normal facing free space.
struct FakeWall {
    float nx, ny, d;
};

struct RecordedHit {
    GameObject* target;
    GameObject* attacker;
    int minDamage, maxDamage, attack, bonus, weaponFlags;
    uint32_t hitFlags;
};

// Everything lies inside this square (world units); a floor "everywhere" covers it. Wall
// samples sit on the 4-unit grid from its corner.
inline constexpr float kFakeWorldLow = -1024.0f;
inline constexpr float kFakeWorldHigh = 1024.0f;

class FakeWorld {
public:
    FakeWorld();
    ~FakeWorld();
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    // A floor over the whole square.
    void addFloor(float height);
    void addFloor(const FakeFloor& floor);
    void addWall(const FakeWall& wall);
    // One wall sample at the grid point nearest to (x, y).
    void addBlockedSpot(float x, float y);
    // A water object over the box. Without a water pool the world makes one of 8 patches (in
    // a block heap of its own when there is none) for as long as it lives; every water object
    // then holds a patch, as after its first drawing, so that pushes show in the velocities.
    void addWater(const FakeWater& water);
    void clearFloors();
    void clearWalls(); // and the blocked spots

    // Visit stamps the collision queries took since the last reset (or the construction):
    // one per floor query, wall-sample query and wall sweep with horizontal travel.
    uint32_t stampsTaken() const;
    void resetStamps();

    std::vector<RecordedHit> hits; // every resolveHit, in order
    int hitResult = 1;             // what resolveHit answers

private:
    void rebuild();
    void unload();

    struct Spot {
        float x, y;
    };
    std::vector<FakeFloor> floors_;
    std::vector<FakeWall> walls_;
    std::vector<Spot> spots_;
    std::vector<FakeWater> waters_;
    bool ownsPool_ = false;
    std::vector<uint64_t> heapArena_; // the block heap of the pool when none existed
    std::vector<uint8_t> block_;
    uint8_t* previousWorld_;
    uint32_t stampBase_ = 0;
};

// Every water object of currentWorld takes a patch of the water pool (when there is one), as
// its first drawing does.
void takeWaterPatches();
// The sum of the velocities of every patch a water object holds: a push shows as a change of it.
int64_t waterVelocitySum();

// Sets the six view planes to the axis-aligned box min..max (inside is inside the box) and
// the camera eye to eye.
void setTestFrustum(const Vec3& min, const Vec3& max, const Vec3& eye);

} // namespace testsupport
