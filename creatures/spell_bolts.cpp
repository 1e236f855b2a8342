/*
 * Implements the fire bolt and frost sphere on one shared flight. Each constructor hands a fixed
 * Kind table to SpellBolt, which puts a point light in the grid, stores the velocity and sets a
 * 600-tick lifetime; the subclass then sets damage, schedules the per-frame update and plays the
 * cast effect. Each update steps the bolt. On contact it bursts, lights the spot, deals area
 * damage and zeroes the expiry so the same update deletes it. Otherwise it trails particles and
 * moves its light along. draw queues one spinning, pulsing halo sized and coloured by the Kind.
 */
#include "creatures/spell_bolts.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "play/play_state.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "props/effect_spawner.h"
#include "props/explosion.h"
#include "props/light_effect.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"

#include <cstdio>

// What tells the fire bolt from the frost sphere.
struct SpellBolt::Kind {
    int16_t lightColour[4];
    const char* castEffect;
    int16_t impactLightColour[4];
    bool fire;                // fire: explosion burst, fire-bolt trail; else ice
    float haloSize;
    uint8_t haloColour[4];    // r, g, b, a
};

namespace {

// kind_ refers to one of these two tables, which exist for the whole program, so the reference
// never dangles.
constexpr SpellBolt::Kind kSparks = {
    {318, 193, 0, -32}, "spel_cas_fireball.anm", {255, 255, 255, -32}, true, 12000.0f,
    {0xFF, 0xC8, 0x32, 0x80}};
constexpr SpellBolt::Kind kIceBall = {
    {0, 100, 255, -32}, "spel_cas_otiluk.anm", {200, 200, 255, -32}, false, 8000.0f,
    {0x32, 0x64, 0xFF, 0x80}};

constexpr int kBoltLifetime = 600;
constexpr float kBoltLightRadius = 120.0f;
constexpr uint32_t kFireBoltHitFlags = 0x1900;
constexpr uint32_t kFrostHitFlags = 0x1500;

void playFx(const char* name, GameObject* on) {
    playEffectOnObject(requireLumpEntry("fx.lmp", name), on, 1.0f);
}

} // namespace

// Looked up on every draw; when fx.lmp is not loaded or has no halo1.tex it returns null, and the
// halo is queued with a null texture.
const uint8_t* boltHaloTexture() {
    uint8_t* fx = findLoadedLump("fx.lmp");
    if (!fx) return nullptr;
    LumpEntry entry = findLumpEntry(fx, "halo1.tex");
    return entry ? entry.data() : nullptr;
}

SpellBolt::SpellBolt(const Kind& kind, const Vec3* position, const Vec3* v, GameObject* from)
    : Projectile(position, from), kind_(kind) {
    // The light enters the grid here, is moved each update and is removed in the destructor, so it
    // stays in the grid exactly as long as the bolt exists.
    light.lightSet = 0;
    setPointLight(&light, kind.lightColour[0], kind.lightColour[1], kind.lightColour[2],
                  kind.lightColour[3], kBoltLightRadius);
    light.position = *position;
    placeLightInGrid(&light);
    velocity = *v;
    flags |= NotSolid;
    expireTick = gameTick + kBoltLifetime;
}

SpellBolt::~SpellBolt() {
    removeLight(&light);
    shooter.clear();
}

// The two unnamed ints are ignored. The minimum is clamped to the damage: minimum 10 with damage 6
// keeps 6.
Sparks::Sparks(const Vec3* position, const Vec3* v, GameObject* from, int, int, int damage,
               int minimum)
    : SpellBolt(kSparks, position, v, from) {
    impactDamage = damage;
    minimumDamage = minimum < damage ? minimum : damage;
    scheduleEveryFrame(this);
    playFx(kSparks.castEffect, this);
}

IceBall::IceBall(const Vec3* position, const Vec3* v, GameObject* from, int, int, int damage)
    : SpellBolt(kIceBall, position, v, from) {
    impactDamage = damage;
    scheduleEveryFrame(this);
    playFx(kIceBall.castEffect, this);
}

void SpellBolt::update() {
    Vec3 step = velocity;
    // A nonzero step result ends the flight. Zeroing expireTick lets the last line of update
    // delete the bolt in this same update, after the trail and light have moved.
    if (projectileStep(this, &step)) {
        if (kind_.fire)
            spawnExplosionBurst(&position);
        else
            spawnEffect(EffectIceBurst, &position);
        expireTick = 0;
        const int16_t* c = kind_.impactLightColour;
        createPooledObject<LightEffect>(&position, float(c[0]), float(c[1]), float(c[2]),
                                        float(c[3]), 0.0f, 0.0f, 0.0f, 0.0f, 180.0f, 120.0f, 0.0f,
                                        1.0f);
        if (kind_.fire) {
            playFx("spel_hit_fireball.anm", this);
            applyAreaDamageWithMinimum(this, &position, impactDamage, 40.0f, 80.0f,
                                       kFireBoltHitFlags, minimumDamage);
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "hit_iceball%d.anm", int(1 + gameRandom() % 4));
            playFx(name, this);
            // The side is read from the live shooter. If the shooter has been deleted, the frost
            // damage takes the second branch with a zero minimum.
            GameObject* from = shooter.get();
            if (from && (from->flags & IsHero))
                applyAreaDamage(this, &position, impactDamage, 40.0f, 80.0f, kFrostHitFlags);
            else
                applyAreaDamageWithMinimum(this, &position, impactDamage, 40.0f, 80.0f,
                                           kFrostHitFlags, 0);
        }
    }
    for (int i = 0; i < 3; ++i) {
        Vec3 q;
        randomInUnitSphere(q);
        if (!kind_.fire) randomInUnitSphere(q); // the frost trail uses the second point
        emitParticle(kind_.fire ? &sparksEmitter : &iceBallEmitter, position,
                     Vec3{q.x * 9.6f, q.y * 9.6f, q.z * 9.6f}, 0.0f);
    }
    light.position = position;
    moveLightInGrid(&light);
    if (gameTick >= expireTick) delete this;
}

void SpellBolt::draw() {
    // The pulse makes one full cosine cycle every 64 ticks (1024 units a tick). A fire halo swings
    // between (12000 − 250)·1.2 = 14100 and 14700, an ice halo between 9300 and 9900. The halo
    // turns 512 units a tick.
    const float pulse = cosAngle16(static_cast<Angle16>((gameTick - 16) * 1024));
    GlowSprite halo{};
    halo.x = position.x, halo.y = position.y, halo.z = position.z;
    halo.size = (pulse * 250.0f + kind_.haloSize) * 1.2f;
    halo.depthBias = 5.0f;
    halo.red = kind_.haloColour[0], halo.green = kind_.haloColour[1];
    halo.blue = kind_.haloColour[2], halo.alpha = kind_.haloColour[3];
    halo.texture = boltHaloTexture();
    halo.angle = static_cast<int16_t>(gameTick * 512);
    halo.flags = 3;
    queueGlowSprite(halo);
}
