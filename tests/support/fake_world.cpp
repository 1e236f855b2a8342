/*
 * Keeps lists of test shapes (floors, wall half-planes, blocked spots and water boxes) and turns
 * them into a real world block. Each add or clear call appends or empties a list and then calls
 * rebuild. rebuild releases the old block, converts the shapes into tiles and water objects
 * through WorldBuilder, fixes up the bytes and installs them as currentWorld. The constructor also
 * points the hit-resolution hook at recordHit, which appends to the live instance. The destructor
 * puts back the world that was current before it and detaches the hook.
 */
#include "tests/support/fake_world.h"

#include "render/view.h"
#include "engine/block_heap.h"
#include "objects/hit.h"
#include "render/view_frustum.h"
#include "render/water.h"
#include "tests/support/world_builder.h"
#include "world/collision_queries.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

// Set by the constructor and cleared by the destructor; while it is null, recordHit records
// nothing and answers 0.
FakeWorld* current = nullptr;
// Ground of the wall tile, far below every floor: its samples matter only as walls.
constexpr int kWallTileBase = -2000;

// Stores every argument as a RecordedHit, with weaponFlags narrowed to int, and answers hitResult
// so a test chooses the outcome.
int recordHit(GameObject* target, GameObject* attacker, int minDamage, int maxDamage,
              int attack, int bonus, uint32_t weaponFlags, uint32_t hitFlags) {
    if (!current) return 0;
    current->hits.push_back({target, attacker, minDamage, maxDamage, attack, bonus,
                             int(weaponFlags), hitFlags});
    return current->hitResult;
}

// Cuts a coordinate to the square, so a floor reaching outside it covers only its inside part.
float clampToSquare(float v) { return std::clamp(v, kFakeWorldLow, kFakeWorldHigh); }
// Down (up) to the 4-unit grid of the square.
float gridDown(float v) { return kFakeWorldLow + std::floor((v - kFakeWorldLow) / 4) * 4; }
// Both snap outward to the grid, so a floor never shrinks: for example -1021 goes down to -1024
// and up to -1020.
float gridUp(float v) { return kFakeWorldLow + std::ceil((v - kFakeWorldLow) / 4) * 4; }

} // namespace

// previousWorld_ is captured before any rebuild replaces currentWorld; stampBase_ starts the stamp
// count at construction.
FakeWorld::FakeWorld() : previousWorld_(currentWorld) {
    current = this;
    setResolveHitHook(recordHit);
    stampBase_ = collisionVisitStamp;
}

// The world is released first, then the pool if this world made it, then the heap that points into
// heapArena_, before the arena vector itself is destroyed.
FakeWorld::~FakeWorld() {
    unload();
    if (ownsPool_) allocWaterPatches(0);
    if (!heapArena_.empty()) blockHeap = BlockHeap{};
    currentWorld = previousWorld_;
    setResolveHitHook(nullptr);
    current = nullptr;
}

void FakeWorld::addFloor(float height) {
    // Forwards to the rectangle overload with the whole square.
    addFloor({kFakeWorldLow, kFakeWorldLow, kFakeWorldHigh, kFakeWorldHigh, height});
}
void FakeWorld::addFloor(const FakeFloor& floor) {
    floors_.push_back(floor);
    rebuild();
}
void FakeWorld::addWall(const FakeWall& wall) {
    walls_.push_back(wall);
    rebuild();
}
void FakeWorld::addBlockedSpot(float x, float y) {
    spots_.push_back({x, y});
    rebuild();
}
// A pool is made only when none exists, so a pool set up elsewhere is shared and never freed here.
void FakeWorld::addWater(const FakeWater& water) {
    waters_.push_back(water);
    if (waterPool.count == 0) {
        if (!blockHeap.first) {
            // 1 << 17 words of 8 bytes, passed to initBlockHeap in bytes (1048576).
            heapArena_.assign(size_t(1) << 17, 0);
            initBlockHeap(heapArena_.data(), int32_t(heapArena_.size() * sizeof(uint64_t)));
        }
        allocWaterPatches(8);
        // Marks the pool as this world's own, so only the destructor of this world frees it.
        ownsPool_ = true;
    }
    rebuild();
}

// Draws each water object of the current world; per the header, a first drawing is what makes an
// object take a patch. Does nothing without a world or without a pool.
void takeWaterPatches() {
    if (!currentWorld || waterPool.count == 0) return;
    for (int32_t i = 0; i < world::objectCount(currentWorld); ++i) {
        uint8_t* o = world::objectAt(currentWorld, i);
        if (world::u16(o + WorldObjectRecord::Flags) & WorldObjectRecord::Water) drawWaterObject(currentWorld, o);
    }
}

int64_t waterVelocitySum() {
    int64_t sum = 0;
    // Only a patch that a water object holds has a grid (a free one's is seeded when taken).
    for (int32_t i = 0; i < waterPool.count; ++i)
        if (waterPool.patches[i].owner)
            for (int16_t v : waterPool.patches[i].grid.velocities) sum += v;
    return sum;
}

// Rebuilds at once, so the world block never holds shapes that were cleared.
void FakeWorld::clearFloors() {
    floors_.clear();
    rebuild();
}
void FakeWorld::clearWalls() {
    walls_.clear();
    spots_.clear();
    rebuild();
}

// Unsigned subtraction, so the count stays right when the global stamp wraps past zero.
uint32_t FakeWorld::stampsTaken() const { return collisionVisitStamp - stampBase_; }
void FakeWorld::resetStamps() { stampBase_ = collisionVisitStamp; }

// Releases before clearing the bytes, and sets currentWorld to null so no query reads the freed
// block.
void FakeWorld::unload() {
    if (!block_.empty()) releaseWorld(block_.data());
    block_.clear();
    currentWorld = nullptr;
}

// Always starts from nothing; the builder gets every remaining shape again, in list order.
void FakeWorld::rebuild() {
    unload();
    WorldBuilder builder;
    for (const FakeFloor& f : floors_) {
        const float x0 = gridDown(clampToSquare(f.minX)), x1 = gridUp(clampToSquare(f.maxX));
        const float y0 = gridDown(clampToSquare(f.minY)), y1 = gridUp(clampToSquare(f.maxY));
        // Skips a floor with nothing left after clamping; for example minX 2000 and maxX 3000 both
        // become 1024.
        if (x1 <= x0 || y1 <= y0) continue;
        // Whole units in the height field; the rest of the height goes into the base.
        const int base = static_cast<int>(std::floor(f.height));
        // Every height-field sample is 0, so the whole floor lies at base; for example a height of
        // 12 gives base 12.
        builder.addTile(flatTile(x0, y0, x1, y1, 0, base));
    }
    // A single wall tile spans the whole square. Its base, kWallTileBase, lies far below every
    // floor.
    if (!walls_.empty() || !spots_.empty()) {
        WorldTile tile = flatTile(kFakeWorldLow, kFakeWorldLow, kFakeWorldHigh, kFakeWorldHigh, 0, kWallTileBase);
        tile.flags = FloorTile::HoldsWalls;
        for (int r = 0; r < tile.rows; ++r)
            for (int c = 0; c < tile.columns; ++c) {
                const float x = kFakeWorldLow + 4.0f * c, y = kFakeWorldLow + 4.0f * r;
                for (const FakeWall& w : walls_)
                    if (w.nx * x + w.ny * y + w.d <= 0) tile.at(c, r) = heightSample(0, 1);
            }
        for (const Spot& s : spots_) {
            // Rounds to the nearest grid point: x -1021 gives (3 / 4) rounded, column 1 at -1020.
            // Spots off the square are dropped.
            const int c = static_cast<int>(std::lround((s.x - kFakeWorldLow) / 4));
            const int r = static_cast<int>(std::lround((s.y - kFakeWorldLow) / 4));
            if (c >= 0 && c < tile.columns && r >= 0 && r < tile.rows) tile.at(c, r) = heightSample(0, 1);
        }
        builder.addTile(tile);
    }
    for (const FakeWater& w : waters_) {
        WorldObjectDesc o;
        o.kind = WorldObjectDesc::Water;
        o.boxMin[0] = w.minX, o.boxMin[1] = w.minY, o.boxMin[2] = w.minZ;
        o.boxMax[0] = w.maxX, o.boxMax[1] = w.maxY, o.boxMax[2] = w.maxZ;
        // (min + max) * 2 is the box centre times 4, clamped into int16; for example x 0..10 gives
        // 20.
        for (int a = 0; a < 3; ++a) o.position[a] = int16_t(std::clamp((o.boxMin[a] + o.boxMax[a]) * 2.0f, -32768.0f, 32767.0f));
        builder.addObject(o);
    }
    // With no shapes nothing is built, and currentWorld stays null from unload.
    if (floors_.empty() && walls_.empty() && spots_.empty() && waters_.empty()) return; // no world: no ground
    block_ = builder.build().bytes;
    fixUpWorld(block_.data(), static_cast<int32_t>(block_.size()));
    // The block is installed only when fix-up succeeded; otherwise currentWorld stays null.
    if (worldFixedUp(block_.data())) currentWorld = block_.data();
    // Water objects take patches right away, so waterVelocitySum sees pushes without a drawing
    // first.
    takeWaterPatches();
}

void setTestFrustum(const Vec3& min, const Vec3& max, const Vec3& eye) {
    // Each pair of planes bounds one axis. Plane 0 keeps x >= min.x and plane 1 keeps x <= max.x;
    // y and z work the same way.
    setViewPlane(0, 1, 0, 0, -min.x);
    setViewPlane(1, -1, 0, 0, max.x);
    setViewPlane(2, 0, 1, 0, -min.y);
    setViewPlane(3, 0, -1, 0, max.y);
    setViewPlane(4, 0, 0, 1, -min.z);
    setViewPlane(5, 0, 0, -1, max.z);
    cameraEye = eye;
}

} // namespace testsupport
