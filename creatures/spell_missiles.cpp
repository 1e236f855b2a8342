/*
 * Drives the two spell missiles. MagicMissile chooses a target only once, in its constructor. Each
 * update then re-aims at that target, turns the heading by at most a fixed step and rebuilds the
 * velocity from heading and side. It then steps and lays a corkscrew point on its ribbon; draw
 * reuses that point for the halo. MelfsAcidArrow flies on its starting velocity with a light and a
 * ribbon. On contact both zero their expiry so the same update deletes them. Both apply hits
 * through touch.
 */
#include "creatures/spell_missiles.h"

#include "audio/sound_effects.h"
#include "creatures/creature.h"
#include "creatures/spell_bolts.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/light_effect.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/trails.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t kMissileHitFlags = 0x30100;
constexpr uint32_t kAcidHitFlags = 0x30140;
constexpr int kNoArmourCheck = 100000; // an attack no armour stops
constexpr int kTurnStartAge = 15;      // no homing before the 16th frame
constexpr int kTurnStep = 546;         // Angle16 units a frame
constexpr float kAimHeight = 36.0f;

void playFx(const char* name, GameObject* on) {
    playEffectOnObject(requireLumpEntry("fx.lmp", name), on, 1.0f);
}

Vec3 unitSphere(float scale) {
    Vec3 s;
    randomInUnitSphere(s);
    return Vec3{s.x * scale, s.y * scale, s.z * scale};
}

bool isHero(const GameObject* o) { return o && (o->flags & IsHero); }

// The nearest living creature or hero of the other side in front of the owner, within the
// cube of half-side 360 around the missile.
GameObject* pickMissileTarget(const MagicMissile& m, const GameObject* owner) {
    if (!owner) return nullptr;
    const Vec3 lo{m.position.x - kMissileSearchReach, m.position.y - kMissileSearchReach,
                  m.position.z - kMissileSearchReach};
    const Vec3 hi{m.position.x + kMissileSearchReach, m.position.y + kMissileSearchReach,
                  m.position.z + kMissileSearchReach};
    GameObject* found[32];
    const int n = queryObjectsInBox(&lo, &hi, found, 32);
    const float fx = cosAngle16(owner->heading), fy = sinAngle16(owner->heading);
    GameObject* best = nullptr;
    float bestDistance = 0;
    // The scan stops at the box count or at the first null slot. Facing is tested from the owner,
    // not the missile, so an object behind the caster is skipped even when it is nearer the
    // missile. Distance is then measured from the missile.
    for (int i = 0; i < n && found[i]; ++i) {
        GameObject* o = found[i];
        if (o == &m || o == owner) continue;
        if (!(o->flags & (IsCreature | IsHero)) || (o->flags & NotAlive)) continue;
        // A hero's missile skips heroes and anyone else's skips non-heroes, so each side only
        // targets the other.
        if (isHero(o) == bool(m.heroSide)) continue;
        const float dx = o->position.x - owner->position.x, dy = o->position.y - owner->position.y;
        if (fx * dx + fy * dy <= 0) continue;
        const Vec3 d{o->position.x - m.position.x, o->position.y - m.position.y,
                     o->position.z - m.position.z};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!best || distance < bestDistance) best = o, bestDistance = distance;
    }
    return best;
}

} // namespace

MagicMissile::MagicMissile(const Vec3* at, const Vec3* startVelocity, int16_t h, bool sound,
                           GameObject* owner)
    : Projectile(at, owner) {
    heading = h;
    velocity = *startVelocity;
    heroSide = isHero(owner) ? 1 : 0;
    birthTick = gameTick;
    expiryTick = gameTick + (heroSide ? kHeroMissileLife : kMonsterMissileLife);
    wobbleRate = int16_t(1548 + gameRandom() % 1024);
    castSound = sound ? 1 : 0;
    corkscrewPoint = position;
    scheduleEveryFrame(this);
    if (castSound) playFx("spel_cas_mm.anm", this);
    // With no target, the aim point lies 48000 units ahead along the starting heading and 36 up.
    // update keeps that point for the whole flight, since no new target is ever searched for.
    if (GameObject* t = pickMissileTarget(*this, owner)) {
        targetLink.set(t);
    } else {
        aimPoint = Vec3{position.x + 48000.0f * cosAngle16(heading),
                        position.y + 48000.0f * sinAngle16(heading), position.z + kAimHeight};
    }
    ribbon = trailRefOf(createTrail(position, 1, 250, 0.2f, 0, 86, 126, 250, 100));
}

MagicMissile::~MagicMissile() {
    ribbon = TrailRef::None; // the ribbon fades by itself
    targetLink.clear();
    shooter.clear();
}

void MagicMissile::update() {
    if (GameObject* target = targetLink.get()) {
        aimPoint = Vec3{target->position.x, target->position.y, target->position.z + kAimHeight};
        // Turning waits until the missile is more than 15 ticks old. The int16 difference wraps,
        // so the turn takes the short way: heading 32000 and wanted −32000 give difference 1536, a
        // positive turn. A difference above 545 moves 546 units; a smaller one snaps straight to
        // the wanted heading.
        if (gameTick - birthTick > kTurnStartAge) {
            const int16_t wanted =
                int16_t(atan2Angle16(aimPoint.y - position.y, aimPoint.x - position.x));
            const int16_t difference = int16_t(wanted - heading);
            if (std::abs(int(difference)) > kTurnStep - 1)
                heading = int16_t(heading + (difference > 0 ? kTurnStep : -kTurnStep));
            else
                heading = wanted;
        }
        // A dead target is dropped only after this frame's aim. The missile then keeps steering at
        // that last aim point.
        if (target->flags & NotAlive) targetLink.clear();
    }
    const float speed = heroSide ? kHeroMissileSpeed : kMonsterMissileSpeed;
    // The climb is a fixed 50 up or down, chosen when the aim point is more than 9 units above or
    // below. Within that band the missile flies level.
    const int rise = int(aimPoint.z - position.z);
    const float vz = rise > 9 ? 50.0f : rise < -9 ? -50.0f : 0.0f;
    velocity = Vec3{cosAngle16(heading) * speed, sinAngle16(heading) * speed, vz};
    Vec3 step = velocity;
    const int result = projectileStep(this, &step);

    // The corkscrew: a point circling the path at radius 5, across and up.
    const float across = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    // (px, py) is the horizontal unit vector at right angles to travel: heading along +x gives (0,
    // −1). With no horizontal speed it is zero and the point only bobs up and down.
    const float px = across > 0 ? velocity.y / across : 0.0f;
    const float py = across > 0 ? -velocity.x / across : 0.0f;
    // The phase is wobbleRate times the tick, wrapped to 16 bits. wobbleRate is 1548 to 2571, so
    // each missile corkscrews at its own speed.
    const Angle16 w = Angle16(uint16_t(uint32_t(wobbleRate) * uint32_t(gameTick)));
    const float c = 5.0f * cosAngle16(w), s = 5.0f * sinAngle16(w);
    corkscrewPoint = Vec3{position.x + c * px, position.y + c * py, position.z + s};
    addTrailPoint(resolveTrailRef(ribbon), corkscrewPoint);

    // On contact the expiry becomes 0, so the check below also fires. A hit therefore emits 500
    // burst particles, then the 50 rising fade particles, then deletes the missile.
    if (result) {
        expiryTick = 0;
        playFx("spel_hit_mm.anm", this);
        for (int i = 0; i < 500; ++i) emitParticle(&magicMissileEmitter, position, unitSphere(57.6f), 0.0f);
    }
    if (gameTick >= expiryTick) {
        for (int i = 0; i < 50; ++i) {
            Vec3 v = unitSphere(16.0f);
            v.z += 12.0f;
            emitParticle(&magicMissileEmitter, position, v, 0.0f);
        }
        delete this;
    }
}

void MagicMissile::touch(GameObject* other) {
    // The range passed is 3 to 6 for a hero's missile and 6 to 18 otherwise, in the two slots the
    // acid arrow fills with its minimum and maximum damage.
    if (heroSide && isHero(other)) return;
    if (heroSide)
        resolveHit(other, shooter.get(), 3, 6, kNoArmourCheck, 0, 0, kMissileHitFlags);
    else
        resolveHit(other, shooter.get(), 6, 18, kNoArmourCheck, 0, 0, kMissileHitFlags);
}

void MagicMissile::draw() {
    // This is the same pulse and spin as the spell bolts' halo, centred on this frame's corkscrew
    // point, with a size of 11700 to 12300.
    const float pulse = cosAngle16(Angle16(uint16_t((uint32_t(gameTick) - 16u) * 1024u)));
    GlowSprite halo{};
    halo.x = corkscrewPoint.x, halo.y = corkscrewPoint.y, halo.z = corkscrewPoint.z;
    halo.size = (pulse * 250.0f + 10000.0f) * 1.2f;
    halo.depthBias = 5.0f;
    halo.red = 86, halo.green = 126, halo.blue = 250, halo.alpha = 128;
    halo.texture = boltHaloTexture();
    halo.angle = int16_t(uint16_t(uint32_t(gameTick) * 512u));
    halo.flags = 3;
    queueGlowSprite(halo);
}

MelfsAcidArrow::MelfsAcidArrow(const Vec3* at, const Vec3* v, int16_t h, GameObject* owner,
                               int minimum, int maximum)
    : Projectile(at, owner) {
    heroSide = isHero(owner) ? 1 : 0;
    light.lightSet = 0;
    setPointLight(&light, 100, 255, 100, -32, 168.0f);
    light.position = position;
    placeLightInGrid(&light);
    velocity = *v;
    heading = h;
    minDamage = minimum, maxDamage = maximum;
    expiryTick = gameTick + kAcidArrowLife;
    scheduleEveryFrame(this);
    playFx("spel_cas_acid.anm", this);
    ribbon = trailRefOf(createTrail(position, 2, 300, 0.3f, 0, 60, 180, 60, 200));
}

MelfsAcidArrow::~MelfsAcidArrow() {
    removeLight(&light);
    ribbon = TrailRef::None;
    shooter.clear();
}

void MelfsAcidArrow::update() {
    // The ribbon gets the position from before the step, so it trails one frame behind the arrow.
    addTrailPoint(resolveTrailRef(ribbon), position);
    Vec3 step = velocity;
    if (projectileStep(this, &step)) {
        Vec3 centre = position;
        // The splash centre is jittered by −6 to +5 units on each axis.
        centre.x += float(int(gameRandom() % 12) - 6);
        centre.y += float(int(gameRandom() % 12) - 6);
        centre.z += float(int(gameRandom() % 12) - 6);
        for (int i = 0; i < 250; ++i) emitParticle(&acidArrowDripEmitter, centre, unitSphere(15.0f), 0.0f);
        expiryTick = 0;
        playFx("spel_hit_acid.anm", this);
        createPooledObject<LightEffect>(&position, 100.0f, 255.0f, 100.0f, -32.0f, 0.0f, 0.0f, 0.0f,
                                        0.0f, 240.0f, 120.0f, 0.0f, 1.0f);
    }
    // Trail particles start 10 units behind along the heading, which is set once and never follows
    // the velocity.
    const Vec3 behind{position.x - 10.0f * cosAngle16(heading),
                      position.y - 10.0f * sinAngle16(heading), position.z};
    for (int i = 0; i < 12; ++i) emitParticle(&acidArrowEmitter, behind, unitSphere(4.0f), 0.0f);
    light.position = position;
    moveLightInGrid(&light);
    if (gameTick >= expiryTick) delete this;
}

void MelfsAcidArrow::touch(GameObject* other) {
    // Objects without IsCreature are ignored, which limits the Creature cast below to flagged
    // creatures.
    if (!other || !(other->flags & IsCreature)) return;
    if (heroSide && isHero(other)) return;
    // Poison time is overwritten, not added to: maxDamage 24 gives 2.0, whatever was left before.
    static_cast<Creature*>(other)->poisonTime = float(maxDamage) / 12.0f;
    resolveHit(other, shooter.get(), minDamage, maxDamage, kNoArmourCheck, 0, 0, kAcidHitFlags);
}
