/*
 * Runs the boulder that Yetis, FrostGiants and Ogres throw, and holds the aiming code they share.
 * Each update spins the boulder, pulls it down by 9 a tick and steps it through projectileStep.
 * Any collision report shatters it and removes it in that same tick. touch decides the hit: a hero
 * may deflect it, a creature of the thrower's class stops it harmlessly, and anything else takes
 * damage through resolveHit. A throw runs leadAimPoint, then spreadThrowHeading inside
 * throwBoulder, which creates the projectile. throwerKind stays clamped to 0..2, and it picks the
 * pieces' lump and the class the boulder spares.
 */
#include "creatures/yeti_projectile.h"

#include "audio/sound_effects.h"
#include "creatures/creature.h"
#include "creatures/creature_pattern.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/player.h"
#include "props/effect_spawner.h"
#include "props/ph_prop.h"
#include "render/model_shadow.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kBoulderPieces = 7;
constexpr int32_t kPieceFlags = 274;
// The chance is compared against a single gameRandom draw, so it grows in proportion to the hero's
// DeflectMissiles level.
constexpr uint32_t kDeflectChancePerLevel = 3277;
constexpr uint32_t kRockHit = 4, kIceHit = 0x400;

const char* const kPieceLumps[3] = {"yeti.lmp", "fgiant.lmp", "ogre.lmp"};

// Any kind outside 0..2 counts as the Yeti's, which keeps the lookups into the three-entry tables
// in bounds.
int kindIndex(int kind) { return kind >= 0 && kind < 3 ? kind : 0; }

} // namespace

// Three level names pick the rock look and the rock damage kind. Every other level uses ice.
bool inRockLevel() {
    return std::strcmp(currentLevelName, "windwalk") == 0 || std::strcmp(currentLevelName, "burnfrst") == 0 ||
           std::strcmp(currentLevelName, "burneye4") == 0;
}

CreatureClass boulderThrowerClass(int kind) {
    static const CreatureClass kClasses[3] = {CreatureClass::Yeti, CreatureClass::FrostGiant,
                                              CreatureClass::Ogre};
    return kClasses[kindIndex(kind)];
}

YetiProjectile::YetiProjectile(const uint8_t* boulderModel, const uint8_t* texture, const Vec3* at,
                               const Vec3* v, int16_t facing, GameObject* from, int minimum,
                               int maximum, int attack, int kind)
    : SpinningMissile(MissilePlain, boulderModel, texture, at, v, facing, from, 0, 0, minimum, maximum, 0,
                    0, attack, int(kRockHit)) {
    spin = 0;
    // Clamped here as well, so the lookups in touch and shatter never go out of range.
    throwerKind = int8_t(kindIndex(kind));
}

void YetiProjectile::update() {
    // The spin turns 2000 angle units each tick, and gravity takes 9 from the vertical speed each
    // tick.
    spin = int16_t(spin - 2000);
    velocity.z -= 9.0f;
    Vec3 step = velocity;
    const int report = projectileStep(this, &step);
    // shatter sets expireTick to 0, so a boulder that reports any collision is deleted at the test
    // below in the same tick.
    if (report) shatter(report);
    if (gameTick >= expireTick) delete this;
}

void YetiProjectile::shatter(int report) {
    expireTick = 0;
    const bool rock = inRockLevel();
    char name[32];
    // Plays one of four hit clips at random, numbered 1 to 4. The effect only plays when fx.lmp
    // holds that entry.
    std::snprintf(name, sizeof name, rock ? "hit_rock%d.anm" : "hit_iceball%d.anm", int(1 + (gameRandom() & 3)));
    if (const uint8_t* clip = requireLumpEntry("fx.lmp", name)) playEffectOnObject(clip, this, 1.0f);

    // Floor only: the burst stands on the floor; objects (or both at once) burst at the boulder.
    Vec3 at = position;
    if (report == StepHitGround) at.z = sampleFloorHeight(&position) + 5.0f;
    spawnEffect(rock ? EffectDust : EffectIceBurst, &at);

    // The pieces come from the lump of the thrower's class, but their texture follows the level,
    // not the thrower.
    const char* lump = kPieceLumps[kindIndex(throwerKind)];
    const char* texture = rock ? "boulderbrown.tex" : "boulder.tex";
    for (int i = 0; i < kBoulderPieces; ++i) {
        // Piece i gets mask bit i, from 1<<0 to 1<<6, so each of the seven pieces is a different
        // part of the boulder model. A full pool just skips that piece.
        PhProp* piece = createPooledObject<PhProp>(&position, lump, "boulder.vif", texture, uint64_t(1) << i,
                                                   kPieceFlags, nullptr);
        if (!piece) continue;
        // Each piece keeps 30% of its own sideways speed and adds 30% of the boulder's speed, so
        // the pieces scatter along the boulder's path. initPhysics then runs with these speeds.
        piece->velocityX = 0.3f * piece->velocityX + 0.3f * velocity.x;
        piece->velocityY = 0.3f * piece->velocityY + 0.3f * velocity.y;
        piece->verticalSpeed *= 0.6f;
        piece->initPhysics(kPieceFlags);
    }
}

void YetiProjectile::touch(GameObject* other) {
    // Once the boulder has hit, stopped or been deflected, later touches in the same step do
    // nothing.
    if (hitState != MissileFlying) return;
    if (other->flags & IsHero) {
        const uint32_t level = uint32_t(getFeatLevel(static_cast<Player*>(other)->playerIndex, Feat::DeflectMissiles));
        if (gameRandom() < kDeflectChancePerLevel * level) {
            deleteLater();
            return;
        }
    }
    // The class the boulder carries, not its thrower's: a thrower deleted in flight leaves
    // no link to read.
    if (creatureTraitsOf(other->className()).id == boulderThrowerClass(throwerKind)) {
        hitState = MissileStopped;
        return;
    }
    // Blame goes to the boulder only while the link to its shooter still resolves.
    GameObject* blame = shooter.get() ? this : nullptr;
    const int taken = resolveHit(other, blame, minDamage, maxDamage, hitAttack, 0, 0,
                                 inRockLevel() ? kRockHit : kIceHit);
    // Only a result of 1 from resolveHit counts as a hit taken. Any other result just stops the
    // boulder.
    hitState = taken == 1 ? MissileHitTaken : MissileStopped;
}

Vec3 leadAimPoint(const Creature& c, const GameObject& target, float divisor) {
    Vec3 p = target.position;
    if (target.flags & IsHero) {
        const auto& hero = static_cast<const Player&>(target);
        const float dx = p.x - c.position.x, dy = p.y - c.position.y;
        // Horizontal distance only, and the lead leaves z alone. With a divisor of 350 and the
        // hero 700 away, t = 2, so the aim moves by twice the carried velocity.
        const float t = std::sqrt(dx * dx + dy * dy) / divisor;
        p.x += t * hero.carriedVelocity[0];
        p.y += t * hero.carriedVelocity[1];
    }
    return p;
}

int16_t spreadThrowHeading(const Creature& c, const Vec3& from, const Vec3& aim, int16_t clamp,
                           const GameObject& target, float k) {
    // The int16_t cast wraps the difference into the signed angle range, so the clamp works on the
    // shorter way round.
    int delta = int16_t(headingOfOffset(aim.x - from.x, aim.y - from.y) - c.heading);
    // With a clamp of 4000, an aim 6000 to the left of the heading is held to 4000.
    delta = std::clamp(delta, -int(clamp), int(clamp));
    int a = c.heading + delta;
    const uint32_t r = gameRandom();
    if (target.flags & IsHero) {
        const auto& hero = static_cast<const Player&>(target);
        const float speed = std::hypot(hero.carriedVelocity[0], hero.carriedVelocity[1]);
        // The spread's float-to-int turn is held to a range (a speed not a number gives 1).
        const float d = speed * k + 1.0f;
        // At speed 0, d = 1 and D = 1, so the spread is -1 or 0. At speed 10 with k = 20, D = 201,
        // and the spread is -201..200.
        const int D = d >= 1.0f ? int(std::min(d, 16383.0f)) : 1;
        a += int(r % uint32_t(2 * D)) - D;
    } else {
        a += int(r % 2000) - 1000;
    }
    return int16_t(a);
}

Vec3 boulderHandPoint(Creature& thrower) {
    Vec3 from = thrower.position, axis{0, 0, 0};
    // `from` starts at the thrower's position, and attachmentPosition writes attachment 0 into it
    // using the current pose.
    attachmentPosition(modelView(thrower.classModel()), thrower.position, thrower.heading,
                       &thrower.anim, 0, &from, &axis, 1.0f);
    return from;
}

void throwBoulder(Creature& thrower, const GameObject& target, const Vec3& from, const Vec3& aim,
                  float spreadK, float speed, float distanceZ, BoulderRise rise,
                  const uint8_t* texture, int throwerKind) {
    const int16_t a = spreadThrowHeading(thrower, from, aim, 4000, target, spreadK);
    // The heading is spread from `from`, but the distance for the rise is measured from the
    // thrower's own position.
    const float dx = aim.x - thrower.position.x, dy = aim.y - thrower.position.y;
    const float dz = distanceZ - thrower.position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The horizontal speed is always `speed` along the spread heading. Only the vertical part
    // depends on range, through `rise`.
    const Vec3 v{speed * cosAngle16(a), speed * sinAngle16(a),
                 rise(distance, target.position.z - thrower.position.z)};
    // A full pool throws nothing; the throw goes on all the same.
    createPooledObject<YetiProjectile>(
        classEntry(thrower, "boulder.vif"), texture, &from, &v, int16_t(thrower.heading - 0x4000),
        &thrower, int(thrower.minDamage), int(thrower.maxDamage), int(thrower.attack), throwerKind);
    // The attack then runs on for 30..59 frames.
    thrower.attackLength = float(30 + gameRandom() % 30);
}
