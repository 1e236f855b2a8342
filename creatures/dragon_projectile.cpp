/*
 * Runs the dragon's two missiles, one update call at a time. The boulder sheds a trail particle
 * each update, turns its spin, falls under gravity and moves through projectileStep, which may
 * call touch. touch either lets a hero's deflect feat remove the boulder, spares the owner's own
 * class, or resolves a hit. Touching an object or reaching expireTick leads to burst, which spawns
 * seven physics pieces and deletes the boulder. The falling ice starts at rest and deletes itself
 * once it expires, which its first contact forces, and it leaves no pieces.
 */
#include "creatures/dragon_projectile.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/player.h"
#include "props/effect_spawner.h"
#include "props/ph_prop.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "world/collision_queries.h"

#include <cstdio>
#include <typeinfo>

namespace {

// burst gives piece i the mesh part bit 1 << i, so the pieces show parts 0 to 6.
constexpr int kPieces = 7;
constexpr int32_t kPieceFlags = 0x112;
constexpr uint32_t kDeflectChancePerLevel = 3277;  // of 65536: 5 % per level
constexpr uint32_t kBoulderHitFlags = 0x201400;
constexpr float kGravityPerFrame = 9.0f;
const Vec3 kAtRest{0, 0, 0};

// One random draw picks variant 1 to variants; with 4 the name is one of "hit_iceball1.anm" to
// "hit_iceball4.anm", looked up in fx.lmp.
void playFx(const char* format, int variants, GameObject* on) {
    char name[32];
    std::snprintf(name, sizeof name, format, int(1 + gameRandom() % uint32_t(variants)));
    playEffectOnObject(requireLumpEntry("fx.lmp", name), on, 1.0f);
}

// An ice burst standing on the floor under the position.
void iceBurstOnFloor(const Vec3& at) {
    Vec3 p = at;
    p.z = sampleFloorHeight(&at) + 5.0f;
    spawnEffect(EffectIceBurst, &p);
}

// Both accessors share these references; an empty lumpName marks one not yet initialised.
LumpEntryRef boulderModelRef, boulderTextureRef;

const uint8_t* resolveBoulder(LumpEntryRef& ref, const char* entry) {
    if (!ref.lumpName) initLumpEntryRef(ref, "dragon.lmp", entry);
    return resolveLumpEntryRef(ref);
}

} // namespace

const uint8_t* dragonBoulderModel() { return resolveBoulder(boulderModelRef, "boulder.vif"); }
const uint8_t* dragonBoulderTexture() { return resolveBoulder(boulderTextureRef, "boulder.tex"); }

DragonProjectile::DragonProjectile(const uint8_t* boulderModel, const uint8_t* texture,
                                   const Vec3* at, const Vec3* v, int16_t facing, GameObject* owner)
    : SpinningMissile(MissilePlain, boulderModel, texture, at, v, facing, owner, 0, 0, 1, 6, 0, 0,
                      0, 4) {
    // Seeding at the spawn point makes the first stuck test measure from the launch.
    lastPosition = *at;
}

void DragonProjectile::update() {
    Vec3 q;
    randomInUnitSphere(q);
    Vec3 drift;
    randomInUnitSphere(drift);
    emitParticle(&dragonProjectileEmitter,
                 Vec3{position.x + 6.0f * q.x, position.y + 6.0f * q.y, position.z + 6.0f * q.z},
                 Vec3{5.0f * drift.x, 5.0f * drift.y, 5.0f * drift.z}, 0.0f);

    spin = int16_t(spin - 2000);
    velocity.z -= kGravityPerFrame;
    // projectileStep works on a copy, so nothing it does to its argument reaches velocity.
    Vec3 step = velocity;
    const int result = projectileStep(this, &step);
    // A deflecting touch took the boulder away: it does nothing more, bursts neither.
    if (awaitsDeletion(this)) return;
    // An object contact outranks a ground hit; expireTick 0 makes the test at the end burst in
    // this same update.
    if (result & StepTouchedObject) {
        expireTick = 0;
        spawnEffect(EffectIceBurst, &position);
    } else if (result & StepHitGround) {
        iceBurstOnFloor(position);
        playFx("hit_iceball%d.anm", 4, this);
        // Bounce: only the vertical speed flips, the horizontal speed is kept.
        velocity.z = -velocity.z;
    }
    if (result) {
        // Moving less since the last contact than one frame's flight allows: stuck, burst now.
        const float dx = position.x - lastPosition.x, dy = position.y - lastPosition.y;
        const float fx = velocity.x / 60.0f, fy = velocity.y / 60.0f;
        // Example: velocity (300, 0) gives fx 5 and a limit of 25 - 10 = 15; a move of 3 since the
        // last contact gives 9 < 15, so it bursts. Below a speed of about 190 (squared per-step
        // speed under 10) the test cannot fire.
        if (dx * dx + dy * dy < fx * fx + fy * fy - 10.0f) expireTick = 0;
        lastPosition = position;
    }
    if (gameTick >= expireTick) burst();
}

void DragonProjectile::burst() {
    char name[32];
    std::snprintf(name, sizeof name, "expl_ice%d.anm", int(1 + gameRandom() % 3));
    playEffectAt(requireLumpEntry("fx.lmp", name), &position, 1.0f);
    for (int i = 0; i < kPieces; ++i) {
        // A piece that gets no pooled block is skipped, so fewer than seven may appear.
        PhProp* piece = createPooledObject<PhProp>(&position, "dragon.lmp", "boulder.vif",
                                                   "boulder.tex", uint64_t(1) << i, kPieceFlags,
                                                   nullptr);
        if (!piece) continue;  // no free block: this piece is missing
        piece->flags |= NotSaved;
        // Example: piece vx 50 and boulder vx 200 give 0.3·50 + 0.3·200 = 75.
        piece->velocityX = 0.3f * piece->velocityX + 0.3f * velocity.x;
        piece->velocityY = 0.3f * piece->velocityY + 0.3f * velocity.y;
        piece->verticalSpeed *= 0.6f;
        // Physics starts only after the velocities are set.
        piece->initPhysics(kPieceFlags);
    }
    // Must stay last: the object is gone afterwards, and update calls burst as its final step.
    delete this;
}

void DragonProjectile::touch(GameObject* other) {
    if (hitState != MissileFlying) return;
    if (other->flags & IsHero) {
        const int player = static_cast<Player*>(other)->playerIndex;
        const uint32_t level = uint32_t(getFeatLevel(player, Feat::DeflectMissiles));
        // Level 0 never deflects; at level 2 the threshold is 6554.
        if (gameRandom() < kDeflectChancePerLevel * level) {
            // Deferred deletion: update sees it through awaitsDeletion right after the step and
            // returns.
            deleteLater();
            return;
        }
    }
    GameObject* owner = shooter.get();
    // typeid compares the dynamic classes; if the owner is gone there is no exemption.
    if (owner && typeid(*other) == typeid(*owner)) {
        hitState = MissileStopped;  // the dragon's own kind is never hurt
        return;
    }
    const int taken = resolveHit(other, this, 20, 30, 100, 0, 0, kBoulderHitFlags);
    hitState = taken == 1 ? MissileHitTaken : MissileStopped;
}

DragonFallingIce::DragonFallingIce(const uint8_t* iceModel, const uint8_t* texture, const Vec3* at,
                                   int16_t facing, GameObject* owner)
    : MissileWeapon(MissilePlain, iceModel, texture, at, &kAtRest, facing, owner, 0, 0, 1, 6,
                    0, 0, 0, 4) {}

void DragonFallingIce::update() {
    velocity.z -= kGravityPerFrame;
    Vec3 step = velocity;
    const int result = projectileStep(this, &step);
    if (awaitsDeletion(this)) return;  // deflected by a hero
    if (result) {
        expireTick = 0;
        if (result & StepTouchedObject) {
            spawnEffect(EffectIceBurst, &position);
        } else {
            iceBurstOnFloor(position);
            velocity.z = -velocity.z;
        }
        playFx("hit_iceball%d.anm", 4, this);
    }
    // The ice leaves no pieces, unlike the boulder's burst.
    if (gameTick >= expireTick) delete this;
}
