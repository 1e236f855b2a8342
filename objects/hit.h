#pragma once
// One hit of an attacker on a target. Every blow, missile, spell burst, trap and area
// explosion ends in resolveHit, which rolls the damage and hands it to the target's
// takeDamage: a plain object takes the rolled damage; a creature (Creature::receiveHit) rolls
// to hit and for criticals, applies weapon elements, resistances, a raised shield and the
// affliction timers, and shows the damage number and the impact animation. The three flag
// words of the hit protocol live here so that every folder may strike.
#include <cstdint>

class GameObject;

// The kind and behaviour bits of one hit; the target receives them as the kinds of takeDamage.
enum HitFlags : uint32_t {
    HitBlunt = 0x1,
    HitPiercing = 0x4,
    HitSlashing = 0x8,
    HitDisrupted = 0x10,         // added when disruption destroys an undead target
    HitFire = 0x20,
    HitUnblockable = 0x40,       // no shield block applies
    HitShock = 0x80,
    HitMagic = 0x100,
    HitAcid = 0x200,
    HitIce = 0x400,              // cold
    HitArea = 0x800,             // area damage; with HitPushLight it blows small creatures apart
    HitPushLight = 0x1000,
    HitPushMedium = 0x2000,
    HitKeen = 0x4000,            // lowers the critical threat roll by 5
    HitMissed = 0x8000,          // the notice of a miss
    HitNoHitEffect = 0x10000,
    HitNoMissEffect = 0x20000,
    HitPoison = 0x40000,
    HitHalfThroughBlock = 0x80000, // a blocked hit still lands with half the damage
    HitPushHeavy = 0x100000,
    HitKnockDown = 0x200000,     // knocks a hero down; creatures ignore it
};
// The element bits that draw blood.
inline constexpr uint32_t kBleedingHitFlags = HitBlunt | HitPiercing | HitSlashing;
// What area damage adds to its hit flags, without and with a minimum damage.
inline constexpr uint32_t kAreaHitFlags =
    HitNoMissEffect | HitNoHitEffect | HitArea | HitUnblockable;                 // 0x30840
inline constexpr uint32_t kAreaHitFlagsWithMinimum = kAreaHitFlags | HitPushLight; // 0x31840

// The properties of the weapon delivering a hit: its low bits are the weapon item's modifier
// bits of the same numbers; the critical bits are added by the hero or creature code.
enum WeaponFlags : uint32_t {
    WeaponFire = 0x10,           // +1..6 fire damage on every hit
    WeaponIce = 0x40,            // +1..12 cold damage on every hit
    WeaponShock = 0x80,          // +1..24 shock damage on every hit
    WeaponWound = 0x100,         // a critical sets the poison timer to 2.0
    WeaponKeen = 0x400,          // doubles the critical threat range
    WeaponFireBurst = 0x800,
    WeaponIceBurst = 0x1000,
    WeaponShockBurst = 0x2000,
    WeaponDisruption = 0x4000,   // a critical destroys an undead target
    WeaponCritical20 = 0x10000,  // can score criticals, threat on 20
    WeaponCritical19 = 0x20000,  // threat on 19 and 20
    WeaponCritical18 = 0x40000,  // threat on 18 to 20
    WeaponMultiplier3 = 0x80000,
    WeaponMultiplier4 = 0x100000, // when WeaponMultiplier3 is absent
};
inline constexpr uint32_t kWeaponCriticalFlags =
    WeaponCritical20 | WeaponCritical19 | WeaponCritical18;

// The defence word of every creature (heroes included).
enum ResistanceFlags : uint32_t {
    ResistPiercing = 0x1,
    ImmunePiercing = 0x2,
    ResistSlashing = 0x4,
    ImmuneSlashing = 0x8,
    ResistBlunt = 0x10,
    ImmuneBlunt = 0x20,
    ResistCold = 0x80,
    ImmuneCold = 0x100,
    ResistAcid = 0x200,
    ImmuneAcid = 0x400,
    ResistShock = 0x800,
    ImmuneShock = 0x1000,
    ResistFire = 0x4000,
    ImmuneFire = 0x8000,
    ResistElements = 0x10000,    // fire, shock, magic and cold
    ImmuneElements = 0x20000,
    ResistPoison = 0x40000,
    ImmunePoison = 0x80000,
    ShieldRaised = 0x100000,     // hits from the front are blocked
    Flinches = 0x200000,         // more likely to enter the hurt state
    IgnoresHits = 0x400000,
};

// Resolves one hit and returns 1 when it counts as landed (its damage, possibly 0, went to
// takeDamage, or the target answered 1 itself), 0 when it missed, was blocked, ignored or
// vanished. The attacker may be null (traps, falling things): then it is never a hero, never
// blocked and never an owned missile.
int resolveHit(GameObject* target, GameObject* attacker, int minDamage, int maxDamage,
               int attack, int bonus, uint32_t weaponFlags, uint32_t hitFlags);

// minDamage + r mod (maxDamage - minDamage + 1) with one GameRandom draw; a maximum below the
// minimum counts as the minimum (the draw is still made). Saturates at the int range.
int rollHitDamage(int minDamage, int maxDamage);

// Test seam: a hook installed here receives every resolveHit instead of the target (tests
// that check what strikers pass on). Null restores the real resolution; returns the previous
// hook.
using ResolveHitHook = int (*)(GameObject* target, GameObject* attacker, int minDamage,
                               int maxDamage, int attack, int bonus, uint32_t weaponFlags,
                               uint32_t hitFlags);
ResolveHitHook setResolveHitHook(ResolveHitHook hook);
