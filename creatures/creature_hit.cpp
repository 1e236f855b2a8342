// Hit resolution on creatures, the impact animation, damage numbers and the melee blow.
#include "creatures/hit.h"

#include "audio/sound_effects.h"
#include "creatures/creature.h"
#include "creatures/projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "play/live_options.h"
#include "objects/object_flags.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/hero_reactions.h"
#include "player/player_record.h"
#include "props/effect_objects.h"
#include "render/emitter_defs.h"
#include "render/particles.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Critical threats and confirmations compare against a draw over 65536.
constexpr float kDrawScale = 65536.0f;

// "fx.lmp" is loaded on demand; a missing entry plays nothing.
int32_t playFx(const char* entry, GameObject* on) {
    // Returns -1 when the entry is missing, otherwise whatever playEffectOnObject returns.
    const uint8_t* clip = requireLumpEntry("fx.lmp", entry);
    return clip ? playEffectOnObject(clip, on, 1.0f) : -1;
}

// Halves, rounding up for positive x: 5 gives 3 and 1 stays 1. Each resistance halves separately,
// so two halvings of 5 give 2.
int halve(int x) { return (x + 1) / 2; }

// Adds in 64 bits and clamps to the int range, so critical multipliers and bonuses saturate
// instead of wrapping.
int addSaturated(int a, int64_t b) {
    const int64_t s = int64_t(a) + b;
    return s > INT_MAX ? INT_MAX : (s < INT_MIN ? INT_MIN : int(s));
}

// The cold a hit leaves: damage x 60 / hit points (60 with no hit points left to divide by).
float coldFrom(int damage, int hitPoints) {
    if (hitPoints == 0) return 60.0f;
    // Integer division truncates: 7 damage against 30 hit points gives 420 / 30 = 14.
    return float(int64_t(damage) * 60 / hitPoints);
}

// The shooter of an owned missile, or null.
GameObject* shooterOf(GameObject* attacker) {
    // Null for a null attacker, anything without OwnedMissile, a non-Projectile, or a missile
    // whose shooter is gone.
    if (!attacker || !(attacker->flags & OwnedMissile)) return nullptr;
    Projectile* missile = dynamic_cast<Projectile*>(attacker);
    return missile ? missile->shooter.get() : nullptr;
}

// The element pairs a hit selects: immune and resistant bits of the defence word.
struct ResistancePair {
    uint32_t element;
    uint32_t immune;
    uint32_t resist;
};
// A hit with several element bits is checked against every matching pair, and any match counts.
// Magic meets only the general elements bits, which also cover fire, shock and ice.
constexpr ResistancePair kResistancePairs[] = {
    {HitBlunt, ImmuneBlunt, ResistBlunt},
    {HitPiercing, ImmunePiercing, ResistPiercing},
    {HitSlashing, ImmuneSlashing, ResistSlashing},
    {HitFire, ImmuneFire | ImmuneElements, ResistFire | ResistElements},
    {HitShock, ImmuneShock | ImmuneElements, ResistShock | ResistElements},
    {HitMagic, ImmuneElements, ResistElements},
    {HitAcid, ImmuneAcid, ResistAcid},
    {HitIce, ImmuneCold | ImmuneElements, ResistCold | ResistElements},
    {HitPoison, ImmunePoison, ResistPoison},
};

} // namespace

void emitHitSparks(const Vec3& at, int count) {
    for (int i = 0; i < count; ++i) {
        Vec3 jitter, direction;
        randomInUnitSphere(jitter);
        randomInUnitSphere(direction);
        const Vec3 p = vecAdd(at, vecScale(jitter, 5.0f));
        Vec3 v = vecScale(direction, 21.6f);
        v.z += 1.633f;
        emitParticle(&hitSparkEmitter, p, v, 0.0f);
    }
}

// Does nothing when damage numbers are off. receiveHit passes criticalMark 1 for a critical, and
// resistanceMark 1 for resisted or 2 for immune.
void showDamageNumber(GameObject* over, const char* text, int32_t criticalMark,
                      int32_t resistanceMark) {
    if (!damageDisplay) return;
    createPooledObject<FlyingText>(&over->position, text, criticalMark, 0, resistanceMark);
}

// Builds a clip name from the target's material and the kind of blow and plays it from fx.lmp.
// E.g. leather armour and a slashing hit give hit_lthr_slsh1.anm to hit_lthr_slsh4.anm. Heroes use
// their body armour's sound, defaulting to flesh; other objects use their armour flags, defaulting
// to cloth.
int32_t playHitEffect(GameObject* target, uint32_t hitFlags, bool landed) {
    const char* material = "hit_clth";
    bool bone = false;
    if (target->flags & IsHero) {
        material = "hit_flesh";
        // Only creatures have a player record; a hero flag on any other object leaves flesh.
        PlayerRecord* record = (target->flags & IsCreature)
                                   ? playerRecordAt(static_cast<Creature*>(target)->playerIndex)
                                   : nullptr;
        const ItemInstance* armour =
            record ? resolveItemRef(record, record->equipment[SlotBody]) : nullptr;
        if (armour) {
            if (armour->modifiers & ItemMod::ClothSound) material = "hit_clth";
            else if (armour->modifiers & ItemMod::LeatherSound) material = "hit_lthr";
            else if (armour->modifiers & ItemMod::ChainSound) material = "hit_chnmail";
            else if (armour->modifiers & ItemMod::PlateSound) material = "hit_mtlplate";
        }
    } else if (target->flags & ArmourLeather) {
        material = "hit_lthr";
    } else if (target->flags & ArmourChainmail) {
        material = "hit_chnmail";
    } else if (target->flags & ArmourPlate) {
        material = "hit_mtlplate";
    } else if (target->flags & ArmourBone) {
        material = "hit_bone";
        bone = true;
    }
    // One draw serves both variant ranges: 1 to 4 normally, 1 to 10 for blunt hits on targets that
    // aren't bone.
    const uint32_t r = gameRandom();
    const char* suffix;
    uint32_t variant = 1 + (r & 3);
    if (!landed) suffix = "_miss%d.anm";
    else if (hitFlags & HitSlashing) suffix = "_slsh%d.anm";
    else if (hitFlags & HitPiercing) suffix = "_pierce%d.anm";
    else {
        suffix = "_bludg%d.anm";
        if (!bone) variant = 1 + r % 10;
    }
    char format[32], name[48];
    // Material and suffix are joined first into the format whose %d then takes the variant.
    std::snprintf(format, sizeof format, "%s%s", material, suffix);
    std::snprintf(name, sizeof name, format, int(variant));
    return playFx(name, target);
}

// Resolves one attack: gates, damage roll, shield block, critical threat with its bursts,
// elemental extras, to-hit draw, resistances, afflictions, damage number and effect, then
// takeDamage. Returns 1 when the hit lands or a gate absorbs it. Returns 0 when it is latched,
// ignored, blocked, missed, or a resisted 1-point roll is lost.
int Creature::receiveHit(GameObject* by, int minDmg, int maxDmg, int attackValue, int bonus,
                         uint32_t weaponFlags, uint32_t hitFlags) {
    // Class gates, before any draw.
    if (uint8_t* latch = hitLatch()) {
        if (*latch) return 0;
        *latch = 1;
    }
    // In this state the class shows a 0 and counts the hit as landed without any damage.
    if (traits().id == CreatureClass::Eldrith && aiState == 14) {
        showDamageNumber(this, "0", 0, 0);
        return 1;
    }
    if (resistanceFlags & IgnoresHits) return 0;
    if (!(flags & IsHero)) {
        // A missile from a creature of the same class counts as landed but does nothing, so
        // non-hero creatures don't hurt their own kind.
        GameObject* shooter = shooterOf(by);
        if (shooter && sameCreatureClass(shooter, this)) return 1;
    }

    int damage = rollHitDamage(minDmg, maxDmg);
    // Every roll does at least 1 before blocks, criticals and resistances change it.
    if (damage < 1) damage = 1;
    const bool heroAttacker = by && (by->flags & IsHero) && (by->flags & IsCreature);
    const int attackerPlayer = heroAttacker ? static_cast<Creature*>(by)->playerIndex : -1;

    // A raised shield blocks what comes from the front.
    if ((resistanceFlags & ShieldRaised) && !(hitFlags & HitUnblockable) && by) {
        const float c = cosAngle16(heading), s = sinAngle16(heading);
        // Dot product of the facing with the offset to the attacker; a positive value means the
        // attacker is in front.
        if (c * (by->position.x - position.x) + s * (by->position.y - position.y) > 0) {
            char name[40];
            std::snprintf(name, sizeof name, "hit_mtlplate_bludg%d.anm", int(1 + (gameRandom() & 1)));
            playFx(name, this);
            emitHitSparks(Vec3{position.x, position.y, position.z + height * 0.5f}, 15);
            // HitHalfThroughBlock lets half the damage, rounded down, past the shield; otherwise
            // the hit is stopped.
            if (!(hitFlags & HitHalfThroughBlock)) return 0;
            damage /= 2;
        }
    }

    // Chance is (attack + 3 × bonus) / armour, e.g. attack 12, bonus 2 and armour 20 give 0.9.
    // Armour of 0 or less gives 1, and for draws below 65536 a chance of 1 or more always lands.
    const float chance =
        armour > 0 ? float(int64_t(attackValue) + 3 * int64_t(bonus)) / float(armour) : 1.0f;

    bool critical = false;
    if (weaponFlags & kWeaponCriticalFlags) {
        // The threat starts at 20, 19 or 18. Keen doubles its width through 2t - 21, so 19 becomes
        // 17. A keen hit takes 5 more, and 17 gives (21 - 17) × 0.05 = 0.2.
        int t = (weaponFlags & WeaponCritical19) ? 19 : (weaponFlags & WeaponCritical18) ? 18 : 20;
        if (weaponFlags & WeaponKeen) t = 2 * t - 21;
        if (hitFlags & HitKeen) t -= 5;
        float threat = float(21 - t) * 0.05f;
        // Each ImprovedCritical level adds 5 percent of the threat.
        if (heroAttacker)
            threat *= 1.0f + 0.05f * float(getFeatLevel(attackerPlayer, Feat::ImprovedCritical));
        // A threat must be confirmed by a second draw against the normal hit chance.
        if (threat > float(gameRandom()) / kDrawScale)
            critical = chance * kDrawScale > float(gameRandom());
        if (critical) {
            const int m = (weaponFlags & WeaponMultiplier3) ? 3
                          : (weaponFlags & WeaponMultiplier4) ? 4 : 2;
            if (heroAttacker) {
                // DeathBlow adds 2 per level before the multiplier, so the bonus is multiplied
                // too.
                damage = addSaturated(damage, 2 * int64_t(getFeatLevel(attackerPlayer, Feat::DeathBlow)));
                playHeroReaction(attackerPlayer, 9);
            }
            // The multiplier is 2 unless the weapon has the x3 or x4 bit, with x3 checked first.
            damage = addSaturated(0, int64_t(damage) * m);
            if ((weaponFlags & WeaponFireBurst) && !(resistanceFlags & ImmuneFire)) {
                burnTime = 1.0f;
                playFx("spel_fire_after_affct.anm", this);
                // Burst extras scale with the multiplier less one: 1d10 once on a x2 weapon, twice
                // on x3.
                int extra = int(1 + gameRandom() % 10) * (m - 1);
                if (resistanceFlags & ResistFire) extra = halve(extra);
                if (resistanceFlags & ResistElements) extra = halve(extra);
                damage = addSaturated(damage, extra);
            }
            if ((weaponFlags & WeaponIceBurst) && !(resistanceFlags & ImmuneCold)) {
                playFx("spel_cold_afteraffct.anm", this);
                int extra = int(1 + gameRandom() % 20) * (m - 1);
                if (resistanceFlags & ResistCold) extra = halve(extra);
                if (resistanceFlags & ResistElements) extra = halve(extra);
                damage = addSaturated(damage, extra);
                // Burst cold uses the full damage so far against the current hit points, capped at
                // 60.
                coldTime = std::min(coldTime + coldFrom(damage, hitPoints), 60.0f);
            }
            if (weaponFlags & WeaponWound) poisonTime = 2.0f;
            if ((weaponFlags & WeaponShockBurst) && !(resistanceFlags & ImmuneShock)) {
                shockTime = 2.0f;
                playFx("spel_elctric_afteraffct.anm", this);
                int extra = int(1 + gameRandom() % 40) * (m - 1);
                if (resistanceFlags & ResistShock) extra = halve(extra);
                if (resistanceFlags & ResistElements) extra = halve(extra);
                damage = addSaturated(damage, extra);
            }
            if ((weaponFlags & WeaponDisruption) && creatureFamily == kUndeadFamily) {
                hitFlags |= HitDisrupted;
                playFx("spel_dsrptn_afteraffct.anm", this);
                // Disruption of undead sets the damage to all remaining hit points and flags
                // HitDisrupted for die(); the element extras below still add on.
                damage = hitPoints;
            }
        }
    }

    // The weapon's elements on every hit.
    if ((weaponFlags & (WeaponFire | WeaponFireBurst)) && !(resistanceFlags & ImmuneFire)) {
        int extra = int(1 + gameRandom() % 6);
        if (resistanceFlags & ResistFire) extra = halve(extra);
        if (resistanceFlags & ResistElements) extra = halve(extra);
        damage = addSaturated(damage, extra);
    }
    if ((weaponFlags & (WeaponIce | WeaponIceBurst)) && !(resistanceFlags & ImmuneCold)) {
        int extra = int(1 + gameRandom() % 12);
        if (resistanceFlags & ResistCold) extra = halve(extra);
        if (resistanceFlags & ResistElements) extra = halve(extra);
        damage = addSaturated(damage, extra);
    }
    if ((weaponFlags & (WeaponShock | WeaponShockBurst)) && !(resistanceFlags & ImmuneShock)) {
        int extra = int(1 + gameRandom() % 24);
        if (resistanceFlags & ResistShock) extra = halve(extra);
        if (resistanceFlags & ResistElements) extra = halve(extra);
        damage = addSaturated(damage, extra);
    }

    // A confirmed critical always lands; otherwise the chance is drawn again. A miss books zero
    // damage so processDamage sees HitMissed, and non-heroes also get a light push.
    if (!critical && !(chance * kDrawScale > float(gameRandom()))) {
        if (!(hitFlags & HitNoMissEffect)) playHitEffect(this, hitFlags, false);
        takeDamage(0, by, HitMissed | ((flags & IsHero) ? 0u : uint32_t(HitPushLight)));
        return 0;
    }

    bool immune = false, resists = false;
    for (const ResistancePair& pair : kResistancePairs) {
        if (!(hitFlags & pair.element)) continue;
        immune = immune || (resistanceFlags & pair.immune);
        resists = resists || (resistanceFlags & pair.resist);
    }
    // Resistance halves the damage. A 1-point hit is instead lost half the time, returning 0 with
    // nothing booked. Immunity overrides both below.
    if (resists) {
        if (damage == 1) {
            if (gameRandom() & 1) return 0;
        } else if (damage > 1) {
            damage /= 2;
        }
    }
    if (immune) damage = 0;
    const int32_t resistanceMark = immune ? 2 : (resists ? 1 : 0);

    // Ice-hit cold adds to the existing time; the cap at 60 applies even when immunity adds none.
    if (hitFlags & HitIce) {
        if (!(resistanceFlags & (ImmuneCold | ImmuneElements)))
            coldTime += coldFrom(damage, hitPoints);
        coldTime = std::min(coldTime, 60.0f);
    }
    // Fire, shock and poison replace their timers instead of adding. Fire and shock last 2
    // seconds, or 1 when resisted; poison lasts 5, or 1 when resisted.
    if ((hitFlags & HitFire) && !(resistanceFlags & (ImmuneFire | ImmuneElements)))
        burnTime = (resistanceFlags & ResistFire) ? 1.0f : 2.0f;
    if ((hitFlags & HitShock) && !(resistanceFlags & (ImmuneShock | ImmuneElements)))
        shockTime = (resistanceFlags & ResistShock) ? 1.0f : 2.0f;
    if ((hitFlags & HitPoison) && !(resistanceFlags & ImmunePoison))
        poisonTime = (resistanceFlags & ResistPoison) ? 1.0f : 5.0f;

    // Numbers show for non-hero, living targets, except acid hits on acid-immune ones; other
    // immune hits show 0.
    if (!(flags & IsHero) && !(flags & NotAlive) &&
        !((hitFlags & HitAcid) && (resistanceFlags & ImmuneAcid))) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", damage);
        showDamageNumber(this, text, critical ? 1 : 0, resistanceMark);
    }
    if (!(hitFlags & HitNoHitEffect)) playHitEffect(this, hitFlags, true);
    // takeDamage only books the amount; the reaction comes when processDamage runs.
    takeDamage(damage, by, hitFlags);
    return 1;
}

// Strikes the current target if it is alive and within 60 of a point reach ahead along the
// heading, through resolveHit with no bonus and no weapon flags.
void Creature::meleeStrike(float reach, int minDmg, int maxDmg, int attackValue,
                           uint32_t hitFlags) {
    GameObject* victim = target.get();
    if (!victim) return;
    const Vec3 strike{position.x + cosAngle16(heading) * reach,
                      position.y + sinAngle16(heading) * reach, position.z};
    if (vecDistSq(strike, victim->position) < 60.0f * 60.0f && !(victim->flags & NotAlive))
        resolveHit(victim, this, minDmg, maxDmg, attackValue, 0, 0, hitFlags);
}
