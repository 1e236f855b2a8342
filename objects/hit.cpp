/*
 * Routes each hit either to an installed test hook or to the target's receiveHit. The base form of
 * receiveHit rolls damage between the bounds and passes it to takeDamage. rollHitDamage works in
 * 64 bits, so even the full int range, a span of 2^32 values, neither overflows nor divides by
 * zero.
 */
#include "objects/hit.h"

#include "engine/math/gamerandom.h"
#include "objects/game_object.h"

#include <climits>

namespace {
ResolveHitHook hitHook = nullptr;
} // namespace

ResolveHitHook setResolveHitHook(ResolveHitHook hook) {
    ResolveHitHook old = hitHook;
    hitHook = hook;
    return old;
}

int rollHitDamage(int minDamage, int maxDamage) {
    // A maximum below the minimum would make the divisor 0 or negative.
    if (maxDamage < minDamage) maxDamage = minDamage;
    // For example, minDamage 3 and maxDamage 8 give a span of 6, so the result lies in 3..8.
    const uint64_t span = uint64_t(int64_t(maxDamage) - int64_t(minDamage)) + 1;
    const int64_t damage = int64_t(minDamage) + int64_t(uint64_t(gameRandom()) % span);
    return damage > INT_MAX ? INT_MAX : int(damage);
}

int resolveHit(GameObject* target, GameObject* attacker, int minDamage, int maxDamage,
               int attack, int bonus, uint32_t weaponFlags, uint32_t hitFlags) {
    if (hitHook)
        return hitHook(target, attacker, minDamage, maxDamage, attack, bonus, weaponFlags,
                       hitFlags);
    if (!target) return 0;
    return target->receiveHit(attacker, minDamage, maxDamage, attack, bonus, weaponFlags,
                              hitFlags);
}

int GameObject::receiveHit(GameObject* attacker, int minDamage, int maxDamage, int, int,
                           uint32_t, uint32_t hitFlags) {
    // The base form always reports the hit as landed, whatever damage was rolled.
    takeDamage(rollHitDamage(minDamage, maxDamage), attacker, hitFlags);
    return 1;
}
