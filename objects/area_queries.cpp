/*
 * Answers spatial questions about a point by querying the object grid for the cube around it into
 * a 128-slot buffer and walking the objects that come back. Counting and broadcasting act on every
 * object found. The two damage entry points share areaDamage, which filters by an estimated edge
 * distance and scales the amount linearly inward from outerRadius. It then clamps the amount to
 * maxDamage (and, with a floor, raises it to minDamage first) and hands each target to resolveHit
 * with the area flags added.
 */
#include "objects/area_queries.h"

#include "objects/game_object.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kQueryCapacity = 128; // 127 objects and the closing null
constexpr float kBurnSeconds = 2.0f;
constexpr int kAreaAttack = 100000;

// A damage amount as an int; it never exceeds maxDamage, so only the low side needs a guard.
int truncateAmount(float amount) {
    // The negated test sends NaN and every value at or below -2147483520 to INT32_MIN, so they
    // never reach the float-to-int conversion.
    if (!(amount > -2147483520.0f)) return INT32_MIN;
    return int(amount);
}

void areaDamage(GameObject* attacker, const Vec3* centre, int maxDamage, float innerRadius,
                float outerRadius, uint32_t hitFlags, bool withMinimum, int minDamage) {
    GameObject* found[kQueryCapacity];
    const Vec3 lo = {centre->x - outerRadius, centre->y - outerRadius, centre->z - outerRadius};
    const Vec3 hi = {centre->x + outerRadius, centre->y + outerRadius, centre->z + outerRadius};
    const int n = queryObjectsInBox(&lo, &hi, found, kQueryCapacity);
    const float span = outerRadius - innerRadius;
    // Damage per unit inside the outer edge. For example, maxDamage 50 over a span of 40 gives
    // 1.25, so an object whose edge lies 8 units inside outerRadius takes 10. A span of 1 or less
    // uses 100 per unit, and the later cap to maxDamage bounds the result.
    const float scale = span > 1.0f ? float(maxDamage) / span : 100.0f;
    for (int i = 0; i < n; ++i) {
        GameObject* o = found[i];
        const float dx = std::fabs(o->position.x - centre->x);
        const float dy = std::fabs(o->position.y - centre->y);
        // An octagonal estimate of the distance to the object's edge.
        const float d = dx + dy - 0.333f * std::min(dx, dy) - o->radius;
        // A NaN distance (runaway centre) is out of reach too: its amount has no integer.
        if (!(d < outerRadius)) continue;
        // Only the plain form spares heroes; the form with a minimum strikes them too.
        if (!withMinimum && (o->flags & IsHero)) continue;
        float amount = (outerRadius - d) * scale;
        // The floor is applied before the cap, so when minDamage exceeds maxDamage the cap wins:
        // minDamage 30 with maxDamage 20 yields 20.
        if (withMinimum) amount = std::max(float(minDamage), amount);
        amount = std::min(amount, float(maxDamage));
        const int damage = std::min(truncateAmount(amount), maxDamage);
        // Fire sets the burn timer before the hit is resolved. The plain form skips peaceful
        // creatures here, and the form with a minimum does not.
        if ((o->flags & IsCreature) && (hitFlags & HitFire) &&
            (withMinimum || !(o->flags & Peaceful)))
            o->setBurnTime(kBurnSeconds);
        // The same value is passed as both minimum and maximum, so the roll can only produce this
        // damage.
        resolveHit(o, attacker, damage, damage, kAreaAttack, 0, 0,
                   hitFlags | (withMinimum ? kAreaHitFlagsWithMinimum : kAreaHitFlags));
    }
}

} // namespace

// The test is the cube, not a sphere: a creature at a corner, about 1.73 r away, still counts.
int countCreaturesNear(const Vec3* centre, float r) {
    GameObject* found[kQueryCapacity];
    const Vec3 lo = {centre->x - r, centre->y - r, centre->z - r};
    const Vec3 hi = {centre->x + r, centre->y + r, centre->z + r};
    const int n = queryObjectsInBox(&lo, &hi, found, kQueryCapacity);
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (found[i]->flags & IsCreature) ++count;
    return count;
}

void broadcastNotify(int kind, float radius, const Vec3* point) {
    GameObject* found[kQueryCapacity];
    const Vec3 lo = {point->x - radius, point->y - radius, point->z - radius};
    const Vec3 hi = {point->x + radius, point->y + radius, point->z + radius};
    const int n = queryObjectsInBox(&lo, &hi, found, kQueryCapacity);
    // Each object is passed itself as the source argument.
    for (int i = 0; i < n; ++i) found[i]->notify(kind, radius, point, found[i]);
}

void applyAreaDamage(GameObject* attacker, const Vec3* centre, int maxDamage, float innerRadius,
                     float outerRadius, uint32_t hitFlags) {
    areaDamage(attacker, centre, maxDamage, innerRadius, outerRadius, hitFlags, false, 0);
}

void applyAreaDamageWithMinimum(GameObject* attacker, const Vec3* centre, int maxDamage,
                                float innerRadius, float outerRadius, uint32_t hitFlags,
                                int minDamage) {
    areaDamage(attacker, centre, maxDamage, innerRadius, outerRadius, hitFlags, true,
               minDamage);
}
