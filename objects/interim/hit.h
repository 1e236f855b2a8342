#pragma once
// Interim: hit resolution until the creature code lands. Without a hook installed the hit
// applies the maximum damage through the target's takeDamage and counts as taken.
#include <cstdint>

class GameObject;

// The element and behaviour bits of one hit, passed on to takeDamage as the damage kinds.
enum HitFlags : uint32_t {
    HitFire = 0x20,
    HitShock = 0x80,
    HitIce = 0x400,
};
// What area damage adds to its hit flags, without and with a minimum damage.
inline constexpr uint32_t kAreaHitFlags = 0x30840;
inline constexpr uint32_t kAreaHitFlagsWithMinimum = 0x31840;

using ResolveHitHook = int (*)(GameObject* target, GameObject* attacker, int minDamage,
                               int maxDamage, int attack, int bonus, int weaponFlags,
                               uint32_t hitFlags);
// Installs the hook (null for the default); returns the previous one.
ResolveHitHook setResolveHitHook(ResolveHitHook hook);

// Resolves one hit of the attacker on the target (its armour material bits are no defence).
int resolveHit(GameObject* target, GameObject* attacker, int minDamage, int maxDamage,
               int attack, int bonus, int weaponFlags, uint32_t hitFlags);
