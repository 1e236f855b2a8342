/*
 * A burning rock fired as a missile weapon: it carries an orange point light, sheds fire and ember
 * particles as it flies, and on impact bursts with a light flash, a camera shake, a hit effect and
 * area damage. The constructor sets the hero flag, the light and an expiry 300 ticks ahead. Each
 * update spins the rock, emits particles and steps it along its velocity. A hit zeroes the expiry,
 * so that same update deletes it. The light's position is copied into the light grid every update,
 * and draw lifts the ambient light only while the model is drawn.
 */
#include "creatures/meteor.h"

#include "audio/sound_effects.h"
#include "camera/camera_shake.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "props/explosion.h"
#include "props/light_effect.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/scene_light.h"

namespace {

constexpr int kMeteorLife = 300;
constexpr float kMeteorLightRadius = 168.0f;
constexpr uint32_t kMeteorAreaFlags = 0x1020; // fire, sets creatures burning
constexpr uint32_t kMeteorHitFlags = 4;

// gameRandom() % 40 gives 0..39, so the result runs from -2.0 to 1.9 in steps of 0.1.
float jitter() { return float(int(gameRandom() % 40) - 20) / 10.0f; }

} // namespace

Meteor::Meteor(const uint8_t* rock, const uint8_t* texture, const Vec3* at, const Vec3* v,
               int16_t facing, GameObject* owner)
    : MissileWeapon(MissilePlain, rock, texture, at, v, facing, owner, 0, 0, 1, 6, 0, 0, 0,
                    int(kMeteorHitFlags)) {
    // Recorded at launch because touch needs it after the shooter reference may have gone empty.
    heroSide = owner && (owner->flags & IsHero) ? 1 : 0;
    // The plain missile set-up puts no light out; the meteor carries an orange one.
    setPointLight(&light, 255, 155, 0, -32, kMeteorLightRadius);
    light.position = position;
    placeLightInGrid(&light);
    // update deletes the rock once gameTick reaches this, so an unhit rock lives 300 ticks.
    expireTick = gameTick + kMeteorLife;
    spin = 0;
}

void Meteor::update() {
    // 2000 units of roll per update; the int16 cast lets it wrap around.
    spin = int16_t(spin - 2000);
    for (int i = 0; i < 6; ++i) {
        Vec3 j;
        j.x = jitter();
        j.y = jitter();
        j.z = jitter();
        Vec3 s, t;
        randomInUnitSphere(s);
        // Adds spread in proportion to speed on each axis: with velocity.x 300 and s.x 0.5, x
        // moves 1.5 further.
        j.x += 0.01f * velocity.x * s.x;
        j.y += 0.01f * velocity.y * s.y;
        j.z += 0.01f * velocity.z * s.z;
        randomInUnitSphere(t);
        const Vec3 at{position.x + j.x, position.y + j.y, position.z + j.z};
        const Vec3 v{4.0f * t.x, 4.0f * t.y, 4.0f * t.z};
        emitParticle(&meteorFireEmitter, at, v, 0.0f);
        emitParticle(&meteorEmberEmitter, at, v, 0.0f);
    }
    // Only a copy is handed to the step, not the rock's own velocity.
    Vec3 step = velocity;
    if (projectileStep(this, &step)) {
        spawnExplosionBurst(&position);
        const Vec3 above{position.x, position.y, position.z + 36.0f};
        createPooledObject<LightEffect>(&above, 255.0f, 155.0f, 0.0f, -96.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        180.0f, 120.0f, 0.0f, 1.0f);
        startCameraShake(24.0f);
        playEffectOnObject(requireLumpEntry("fx.lmp", "spel_hit_meteor.anm"), this, 1.0f);
        const Vec3 centre{position.x, position.y, position.z + 24.0f};
        applyAreaDamage(this, &centre, 40, 120.0f, 180.0f, kMeteorAreaFlags);
        // Zeroing the expiry makes the check at the end of this same update delete the rock, after
        // its light has been moved.
        expireTick = 0;
    }
    light.position = position;
    moveLightInGrid(&light);
    // Must stay the last statement, since no member may be touched after the delete.
    if (gameTick >= expireTick) delete this;
}

void Meteor::touch(GameObject* other) {
    // With the caster gone the missile touch would hit anybody; a hero's rock still spares heroes.
    if (heroSide && other && (other->flags & IsHero) && !shooter.get()) return;
    MissileWeapon::touch(other);
}

void Meteor::draw() {
    // Turned by the heading, then rolled by the spin about the direction of travel.
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    const float cf = cosAngle16(spin), sf = sinAngle16(spin);
    const Matrix43 m = {{{c, s, 0},
                         {-s * cf, c * cf, sf},
                         {s * sf, -c * sf, cf},
                         {position.x, position.y, position.z}}};
    // The raised ambient is put back after the draw, so the tint stays on this rock alone.
    const int16_t red = sceneLight.ambient[0], green = sceneLight.ambient[1];
    sceneLight.ambient[0] = int16_t(red + 32);
    sceneLight.ambient[1] = int16_t(green + 16);
    // A fiery halo with a wide dark-red rim, for this draw only.
    static const HaloLayer kMeteorHalo[2] = {{{255, 141, 50, 32}, 200.0f}, {{64, 32, 0, 32}, 600.0f}};
    haloLayerCount = 2;
    haloLayers = kMeteorHalo;
    drawModel(model, textures, &position, &m, nullptr, ~uint64_t(0));
    resetModelDrawSettings();
    sceneLight.ambient[0] = red;
    sceneLight.ambient[1] = green;
}
