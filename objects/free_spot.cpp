/*
 * Picks a placement point near a spot by random trial. Each of up to 50 candidates is a random
 * horizontal offset within spread. A candidate is rejected when a wall sample is hit or when the
 * highest floor there is not under 6 units above the start, and then rejected when a solid object
 * overlaps it. The output is overwritten by every candidate that passes the world tests.
 */
#include "objects/free_spot.h"

#include "engine/math/gamerandom.h"
#include "objects/game_object.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "world/collision_queries.h"

namespace {

constexpr int kTries = 50;
constexpr int kQueryCapacity = 128;

} // namespace

Vec3* findFreeSpot(Vec3* out, const Vec3* around, int spread, int r) {
    *out = *around;
    const float radius = float(r);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        Vec3 p;
        randomInUnitSphere(p);
        Vec3 candidate = {around->x + float(spread) * p.x, around->y + float(spread) * p.y,
                          around->z};
        if (isNearWallSample(&candidate, radius) != 0.0f) continue;
        const float floor = findHighestFloor(&candidate, radius);
        if (!(floor - around->z < 6.0f)) continue;
        *out = Vec3{candidate.x, candidate.y, floor};
        GameObject* found[kQueryCapacity];
        // The vertical bounds are wide enough that height plays no part in this query.
        const Vec3 lo = {candidate.x - radius, candidate.y - radius, floor - 100000.0f};
        const Vec3 hi = {candidate.x + radius, candidate.y + radius, floor + 100000.0f};
        const int n = queryObjectsInBox(&lo, &hi, found, kQueryCapacity);
        bool clear = true;
        for (int i = 0; i < n && clear; ++i) {
            const GameObject* o = found[i];
            if (o->flags & NotSolid) continue;
            const float dx = o->position.x - candidate.x;
            const float dy = o->position.y - candidate.y;
            // This blocks when the squared horizontal distance is at most r² plus the object's
            // radius². For example, two radii of 24 block up to about 33.9 units apart.
            if (radius * radius + o->radius * o->radius >= dx * dx + dy * dy) clear = false;
        }
        if (clear) return out;
    }
    return out;
}
