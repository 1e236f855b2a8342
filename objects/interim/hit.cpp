/*
 * Provides interim hit resolution. A hook installed through setResolveHitHook takes every hit.
 * Otherwise the target takes maxDamage outright, with no roll, and every hit counts as landed.
 */
#include "objects/interim/hit.h"

#include "objects/game_object.h"

namespace {
ResolveHitHook hitHook = nullptr;
} // namespace

ResolveHitHook setResolveHitHook(ResolveHitHook hook) {
    ResolveHitHook old = hitHook;
    hitHook = hook;
    return old;
}

int resolveHit(GameObject* target, GameObject* attacker, int minDamage, int maxDamage,
               int attack, int bonus, int weaponFlags, uint32_t hitFlags) {
    if (hitHook)
        return hitHook(target, attacker, minDamage, maxDamage, attack, bonus, weaponFlags,
                       hitFlags);
    target->takeDamage(maxDamage, attacker, hitFlags);
    return 1;
}
