#include "tests/support/fake_world.h"

#include "objects/interim/hit.h"
#include "render/interim/view_culling.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

FakeWorld* current = nullptr;
constexpr float kNoGround = -1000000.0f;

int recordHit(GameObject* target, GameObject* attacker, int minDamage, int maxDamage,
              int attack, int bonus, int weaponFlags, uint32_t hitFlags) {
    if (!current) return 0;
    current->hits.push_back(
        {target, attacker, minDamage, maxDamage, attack, bonus, weaponFlags, hitFlags});
    return current->hitResult;
}

} // namespace

FakeWorld::FakeWorld() {
    previous_ = setInterimWorld(this);
    current = this;
    setResolveHitHook(recordHit);
}

FakeWorld::~FakeWorld() {
    setInterimWorld(previous_);
    setResolveHitHook(nullptr);
    current = nullptr;
}

void FakeWorld::addFloor(float height) { floors.push_back({-1e7f, -1e7f, 1e7f, 1e7f, height}); }

float FakeWorld::highest(const Vec3& p, float radius, bool below) {
    float best = kNoGround;
    for (const FakeFloor& f : floors) {
        // The floor counts when its rectangle meets the circle's square.
        if (p.x + radius < f.minX || p.x - radius > f.maxX) continue;
        if (p.y + radius < f.minY || p.y - radius > f.maxY) continue;
        if (below && f.height > p.z + 12.0f) continue;
        best = std::max(best, f.height);
    }
    return best;
}

float FakeWorld::findFloorBelow(const Vec3& p, float radius) { return highest(p, radius, true); }
float FakeWorld::findHighestFloor(const Vec3& p, float radius) {
    return highest(p, radius, false);
}

float FakeWorld::isNearWallSample(const Vec3& p, float radius) {
    for (const Spot& s : blockedSpots) {
        const float dx = s.x - p.x, dy = s.y - p.y;
        if (dx * dx + dy * dy < radius * radius) return 1.0f;
    }
    return 0.0f;
}

float FakeWorld::sweepAgainstWalls(const Vec3& start, Vec3 move, float radius, int,
                                   Vec3* normal) {
    ++sweeps;
    float best = 1.0f;
    const FakeWall* hit = nullptr;
    for (const FakeWall& w : walls) {
        const float toward = w.nx * move.x + w.ny * move.y;
        if (toward >= 0) continue; // moving away from the wall or along it
        const float clearance = w.nx * start.x + w.ny * start.y + w.d - radius;
        const float t = -clearance / toward;
        if (t < best) {
            best = t;
            hit = &w;
        }
    }
    if (hit && normal) *normal = Vec3{hit->nx, hit->ny, 0.0f};
    return best;
}

void setTestFrustum(const Vec3& min, const Vec3& max, const Vec3& eye) {
    setViewPlane(0, 1, 0, 0, -min.x);
    setViewPlane(1, -1, 0, 0, max.x);
    setViewPlane(2, 0, 1, 0, -min.y);
    setViewPlane(3, 0, -1, 0, max.y);
    setViewPlane(4, 0, 0, 1, -min.z);
    setViewPlane(5, 0, 0, -1, max.z);
    cameraEye = eye;
}

} // namespace testsupport
