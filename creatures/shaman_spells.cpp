/*
 * Implements the kobold shaman's two spells, each scheduled every frame from its constructor and
 * deleting itself inside update once gameTick reaches lifeEnd. FlameBall moves by projectileStep
 * and carries a point light that is re-placed in the light grid each frame. On any hit it flashes,
 * throws sparks and plays a sound, and that same update ends its life. poisonGasSpell stays hidden
 * and non-solid, puffs particles every frame and, on ticks that are multiples of 60, hits every
 * object in its box that its kind does not spare.
 */
#include "creatures/shaman_spells.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/effect_spawner.h"
#include "props/light_effect.h"
#include "render/emitter_defs.h"
#include "render/particles.h"

#include <cstring>

namespace {

Vec3 randomPoint() {
    Vec3 p;
    randomInUnitSphere(p);
    return p;
}

void playFx(const char* name, GameObject* on) {
    if (const uint8_t* clip = requireLumpEntry("fx.lmp", name)) playEffectOnObject(clip, on, 1.0f);
}

// An exact match on the class name string, so any class with another name is never matched.
bool named(const GameObject* o, const char* name) { return std::strcmp(o->className(), name) == 0; }

// Whether the cloud of that kind spares the object (its caster's kin).
bool spared(int32_t kind, const GameObject* o) {
    // An unknown kind spares nothing.
    switch (kind) {
    case GasOfKobolds: return named(o, "Kobold") || named(o, "KoboldShaman");
    case GasOfZombies: return named(o, "Zombie");
    case GasOfLizardmen: return named(o, "Lizardman") || named(o, "Sessth");
    default: return false;
    }
}

} // namespace

FlameBall::FlameBall(const Vec3* at, const Vec3* v, GameObject* from) : Projectile(at, from) {
    flags |= 0x4080001;
    radius = 12.0f;
    boltLight.lightSet = 0;
    setPointLight(&boltLight, 318, 193, 0, -32, 120.0f);
    boltLight.position = *at;
    placeLightInGrid(&boltLight);
    velocity = *v;
    flags |= NotSolid;
    lifeEnd = gameTick + kFlameBallLife;
    scheduleEveryFrame(this);
    playFx("spel_cas_firearrow.anm", this);
}

FlameBall::~FlameBall() {
    removeLight(&boltLight);
    shooter.clear();
}

void FlameBall::update() {
    // The step is a copy, so whatever projectileStep does through the pointer leaves velocity
    // unchanged for the next frame.
    Vec3 step = velocity;
    const int result = projectileStep(this, &step);
    if (result) {
        // Zeroing lifeEnd makes the check at the end of this same update true, so the flash,
        // sparks, trail and light move below still run once at the impact point before the delete.
        lifeEnd = 0;
        createPooledObject<LightEffect>(&position, 255.0f, 255.0f, 255.0f, -32.0f, 0.0f, 0.0f, 0.0f, 0.0f, 180.0f,
                                        120.0f, 0.0f, 1.0f);
        // Only the world catches fire.
        if (result == StepHitGround) spawnEffect(EffectFlames, &position);
        for (int i = 0; i < 15; ++i) {
            const Vec3 at = vecAdd(position, vecScale(randomPoint(), 5.0f));
            Vec3 v = vecScale(randomPoint(), 21.6f);
            // A small upward bias added after scaling, so the 15 sparks lean upward.
            v.z += 1.633f;
            emitParticle(&flameBallSparkEmitter, at, v, 0.0f);
        }
        playFx("spel_fire_after_affct.anm", this);
    }
    // The trail runs every frame, including the impact frame.
    for (int i = 0; i < 2; ++i) emitParticle(&flameBallFireEmitter, position, vecScale(randomPoint(), 4.0f), 0.0f);
    boltLight.position = position;
    moveLightInGrid(&boltLight);
    // The delete comes last, so nothing touches the object afterwards.
    if (gameTick >= lifeEnd) delete this;
}

poisonGasSpell::poisonGasSpell(const Vec3* centre, int32_t kind) : GameObject(centre, nullptr, nullptr) {
    lifeEnd = gameTick + kPoisonGasLife;
    radius = 20;
    gasKind = kind;
    flags |= NotSolid | Hidden;
    scheduleEveryFrame(this);
}

void poisonGasSpell::update() {
    if (gameTick >= lifeEnd) {
        // Nothing of the cloud is touched once it is gone.
        delete this;
        return;
    }
    const float r = float(radius);
    // The particle count is radius / 10 in integers: radius 20 gives 2 per frame, and a radius
    // below 10 would give none.
    for (int i = 0; i < radius / 10; ++i)
        emitParticle(&poisonGasEmitter, vecAdd(position, vecScale(randomPoint(), r)), vecScale(randomPoint(), 5.0f),
                     0.0f);
    // Damage fires only on ticks divisible by 60. A 300-tick life spans exactly five such ticks.
    if (gameTick % 60 != 0) return;
    const Vec3 lo{position.x - r, position.y - r, position.z - r};
    const Vec3 hi{position.x + r, position.y + r, position.z + r};
    GameObject* found[64];
    // The box is a cube of side 2r around the centre, so corners outside a sphere of radius r
    // count too. At most 64 objects are taken, the size of found.
    const int n = queryObjectsInBox(&lo, &hi, found, 64);
    // The cloud lies inside its own box, so it is skipped. The hit names no attacker.
    for (int i = 0; i < n; ++i)
        if (found[i] != this && !spared(gasKind, found[i])) resolveHit(found[i], nullptr, 5, 5, 100000, 0, 0, 0x40040);
}
