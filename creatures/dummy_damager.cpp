/*
 * Moves short-lived invisible projectiles that carry spray damage and ends each of them by its
 * kind: at ground contact, when its frame count runs out, or on any step contact. touch looks up a
 * per-kind rule and rolls a percentage chance, scaled by the caster's level, before dealing a
 * fixed hit. The two spray functions run once a frame: they emit particles, and on every eighth
 * game tick they throw a damager from the last particle's position at four times that particle's
 * velocity. The fire circle kind also holds a looping sound, which is stopped partway through its
 * life or else by the destructor.
 */
#include "creatures/dummy_damager.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/player.h"
#include "props/effect_spawner.h"
#include "render/emitter_defs.h"
#include "render/particles.h"

#include <algorithm>

namespace {

// A random point inside the unit sphere, returned by value.
Vec3 S() {
    Vec3 s;
    randomInUnitSphere(s);
    return s;
}

// What one touch of a kind can do: the chance in percent (before the level's share), whether
// heroes are spared, the damage and the hit flags.
struct TouchRule {
    int32_t chance;
    int32_t chancePerLevel;
    bool sparesHeroes;
    int32_t damage;
    uint32_t hitFlags;
};

// False for kinds without a rule (for example 2), so touch does nothing for them.
bool touchRule(int32_t kind, TouchRule* rule) {
    switch (kind) {
    case DamagerSteam:
        *rule = {30, 0, false, 1, 0x30040};
        return true;
    case DamagerBurningHands:
        *rule = {18, 5, true, 1, 0x30060};
        return true;
    case DamagerConeOfCold:
        *rule = {25, 5, true, 1, 0x30440};
        return true;
    case DamagerFireCircle:
        *rule = {30, 0, true, 1, 0x30060};
        return true;
    case DamagerGolemBreath:
        *rule = {30, 0, false, 3, 0x30060};
        return true;
    case DamagerDragonFrost:
        *rule = {30, 0, false, 8, 0x232440};
        return true;
    default:
        return false;
    }
}

void playFx(const char* name, GameObject* on) {
    // Nothing is played when the lump entry is missing.
    if (const uint8_t* clip = requireLumpEntry("fx.lmp", name)) playEffectOnObject(clip, on, 1.0f);
}

// The caster's level in a spray's feat: 1 for anything but a hero, and at least 1.
int32_t casterLevel(GameObject* caster, uint64_t feat) {
    if (!caster || !(caster->flags & IsHero)) return 1;
    return std::max(1, getFeatLevel(static_cast<Player*>(caster)->playerIndex, feat));
}

// A horizontal vector of the given speed along the heading.
Vec3 along(Angle16 heading, float speed) {
    return Vec3{speed * cosAngle16(heading), speed * sinAngle16(heading), 0.0f};
}

// Spray particles from the source along the heading; returns the last one's position and
// velocity.
void sprayParticles(EmitterDef* look, int count, const Vec3& source, float spread, const Vec3& push,
                    Vec3* lastAt, Vec3* lastVelocity) {
    // Each particle starts within spread of the source and moves at a random velocity of up to
    // 12.129 plus push. Only the last particle's values are passed back.
    for (int i = 0; i < count; ++i) {
        const Vec3 a = S();
        const Vec3 b = S();
        *lastAt =
            Vec3{source.x + (spread * a.x), source.y + (spread * a.y), source.z + (spread * a.z)};
        *lastVelocity =
            Vec3{(12.129f * b.x) + push.x, (12.129f * b.y) + push.y, (12.129f * b.z) + push.z};
        emitParticle(look, *lastAt, *lastVelocity, 0.0f);
    }
}

void throwDamager(const Vec3& at, const Vec3& particleVelocity, int32_t kind, GameObject* caster,
                  int32_t level) {
    // Four times the particle's speed, a life of 30 frames and a radius of 4.
    const Vec3 v{4.0f * particleVelocity.x, 4.0f * particleVelocity.y, 4.0f * particleVelocity.z};
    createPooledObject<DummyDamager>(&at, &v, 30, 4.0f, kind, caster, level);
}

} // namespace

DummyDamager::DummyDamager(const Vec3* at, const Vec3* v, int32_t lifetimeFrames, float size,
                           int32_t damagerKind, GameObject* owner, int32_t casterLevel)
    : Projectile(at, owner) {
    velocity = *v;
    kind = int16_t(damagerKind);
    // Values outside the int16 range are clamped rather than wrapped.
    life = int16_t(std::clamp(lifetimeFrames, -32768, 32767));
    level = int16_t(std::clamp(casterLevel, -32768, 32767));
    radius = size;
    flags |= kMissileFlags | NotAlive;
    // Set before scheduling, so a damager without a loop holds -1.
    loopVoice = -1;
    scheduleEveryFrame(this);
    if (kind == DamagerFireCircle) {
        loopVoice = playSound2D(requireLumpEntry("globsnd.lmp", "burningloop.vag"), 1.0f, 1.0f);
        repeatSound(loopVoice);
    }
}

DummyDamager::~DummyDamager() {
    // Normally stopped at life 20 already; a damager removed earlier takes its loop along.
    stopSound(loopVoice);
}

void DummyDamager::update() {
    Vec3 step = velocity;
    const int result = projectileStep(this, &step);
    switch (kind) {
    case DamagerBurningHands:
    case DamagerGolemBreath:
    case DamagerConeOfCold:
    case DamagerDragonFrost:
        --life;
        // A ground hit while frames remain bursts and ends the damager; the burst is flames for
        // burning hands and golem breath, and frost otherwise.
        if (life >= 1 && result == StepHitGround) {
            if (kind == DamagerBurningHands || kind == DamagerGolemBreath) {
                spawnEffect(EffectFlames, &position);
            } else {
                // 128 frost particles within 10 units, thrown back against a twentieth of the
                // velocity and lifted by 10.
                for (int i = 0; i < 128; ++i) {
                    const Vec3 a = S();
                    const Vec3 b = S();
                    emitParticle(&dummyDamagerEmitter,
                                 Vec3{position.x + (10.0f * a.x), position.y + (10.0f * a.y),
                                      position.z + (10.0f * a.z)},
                                 Vec3{((12.129f * b.x) - (velocity.x / 20.0f)),
                                      ((12.129f * b.y) - (velocity.y / 20.0f)),
                                      ((12.129f * b.z) - (velocity.z / 20.0f)) + 10.0f},
                                 0.0f);
                }
            }
            // Returning right after delete ensures no member is touched again.
            delete this;
            return;
        }
        // Also covers running out of frames while still in the air.
        if (life < 1) delete this;
        return;
    // The fire circle ignores step results and lasts its full life.
    case DamagerFireCircle:
        --life;
        // Life 35 plays the cast pendant effect; at 20 the loop stops, so the destructor then
        // receives -1.
        if (life == 35) playFx("spel_cas_copend.anm", this);
        if (life == 20) {
            stopSound(loopVoice);
            loopVoice = -1;
        }
        if (life <= 0) delete this;
        return;
    default: // the vapour jet, and any kind without a rule of its own
        // Any nonzero step result ends the vapour jet at once.
        if (result != 0) {
            delete this;
            return;
        }
        if (--life <= 0) delete this;
        return;
    }
}

void DummyDamager::touch(GameObject* other) {
    TouchRule rule;
    if (!other || !touchRule(kind, &rule)) return;
    if (rule.sparesHeroes && (other->flags & IsHero)) return;
    // chancePerLevel is multiplied by the level itself, not by level - 1. Example: burning hands
    // at level 3 gives 18 + 15 = 33 percent.
    const int32_t chance = rule.chance + rule.chancePerLevel * level;
    // The roll is 0..99, so a chance of 100 or more always hits.
    if (int32_t(gameRandom() % 100) >= chance) return;
    // Minimum and maximum damage are equal, and the shooter takes the blame.
    resolveHit(other, shooter.get(), rule.damage, rule.damage, 100000, 0, 0, rule.hitFlags);
}

void emitBurningHandsCone(const Vec3& source, Angle16 heading, GameObject* caster) {
    const int32_t level = casterLevel(caster, Feat::BurningHands);
    // Each level above 1 adds 5 to the speed: level 3 gives 71.32.
    const float speed = 61.32f + float(5 * (level - 1));
    Vec3 at{}, v{};
    sprayParticles(&burningHandsEmitter, 16, source, 1.12f, along(heading, speed), &at, &v);
    // The damager follows the last flame particle, once every eight ticks.
    if (gameTick % 8 == 0) throwDamager(at, v, DamagerBurningHands, caster, level);
}

void emitConeOfCold(const Vec3& source, Angle16 heading, GameObject* caster) {
    const int32_t level = casterLevel(caster, Feat::ConeOfCold);
    const float speed = 61.32f + float(5 * (level - 1));
    Vec3 at{}, v{};
    sprayParticles(&coneOfColdEmitter, 16, source, 1.12f, along(heading, speed), &at, &v);
    // The mist overwrites at and v, so the cone-of-cold damager follows the last mist particle, at
    // half speed.
    sprayParticles(&coneOfColdMistEmitter, 32, source, 10.0f, along(heading, 0.5f * speed), &at,
                   &v);
    if (gameTick % 8 == 0) throwDamager(at, v, DamagerConeOfCold, caster, level);
}
