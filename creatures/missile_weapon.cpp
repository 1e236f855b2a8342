/*
 * Creates, moves, resolves and draws missiles. The constructor sets the damage values, a point
 * light (dropped again for the plain types), a cast effect chosen by type and a lifetime of 300
 * ticks, then puts the missile on the every-frame list. Each update steps it with projectileStep;
 * touch, for objects it meets, either resolves the hit, stops the missile or lets it pass, and
 * records that in hitState. update folds hitState into the step result, so impact bursts the
 * missile by type and zeroes expireTick, which makes the lifetime check that follows in update
 * delete it. Non-plain types also leave a trail and drag their light along, and draw adds pulsing
 * glow sprites.
 */
#include "creatures/missile_weapon.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "creatures/creature.h"
#include "creatures/spell_bolts.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "play/play_state.h"
#include "level/level_params.h"
#include "objects/area_queries.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/player.h"
#include "props/effect_spawner.h"
#include "props/explosion.h"
#include "props/light_effect.h"
#include "props/prop.h"
#include "props/push_physics_prop.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"
#include "render/scene_light.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMissileLifetime = 300;
constexpr float kMissileLightRadius = 168.0f;
// Level flag bit that makes ground impacts of plain missiles play the ice cues and raise stone
// dust instead of the stone cues and dust.
constexpr uint32_t kIcyGroundLevel = 0x40000;
// A deflect chance of 3277 in 65536 (5 %) per level of the hero's feat.
constexpr uint32_t kDeflectChancePerLevel = 3277;

bool isPlain(int type) { return type == MissilePlain || type == MissilePlainAlt; }

void playFx(const char* name, GameObject* on) {
    // A null name plays nothing, which is what gives the null entries of the cast table their
    // meaning.
    if (name) playEffectOnObject(requireLumpEntry("fx.lmp", name), on, 1.0f);
}

// The impact light of every burst: from the colour to black, 216 falling to 120 in a second.
void impactLight(const Vec3* at, int16_t r, int16_t g, int16_t b) {
    createPooledObject<LightEffect>(at, float(r), float(g), float(b), -32.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, 216.0f, 120.0f, 0.0f, 1.0f);
}

// The player index of a hero object (heroes are Players).
int heroIndex(GameObject* hero) { return static_cast<Player*>(hero)->playerIndex; }

} // namespace

MissileWeapon::MissileWeapon(int type, const uint8_t* missileModel, const uint8_t* missileTextures,
                             const Vec3* at, const Vec3* v, int16_t facing, GameObject* from, int,
                             int, int minimum, int maximum, int bonus, int weapon, int attack,
                             int kinds)
    : Projectile(at, from) {
    for (LightningArc& arc : arcs) initLightningArc(&arc);
    light.lightSet = 0;
    // Every missile starts with an orange light; ice and shock recolour it blue below, and the
    // plain types 0 and 3 remove it again.
    setPointLight(&light, 255, 155, 0, -32, kMissileLightRadius);
    light.position = *at;
    placeLightInGrid(&light);
    missileType = type;
    if (type == MissileIce || type == MissileShock) setPointLightColour(&light, 0, 155, 255, -32);
    static const char* const kCastEffects[7] = {nullptr, "spel_cas_firearrow.anm",
                                                "spel_cas_explarrow.anm", nullptr, nullptr,
                                                "spel_cas_icearrow.anm", "spel_cas_shkarrow.anm"};
    // Only types 1, 2, 5 and 6 have a cast effect; the null entries and any type outside 0..6 play
    // none.
    if (type >= 0 && type < 7) playFx(kCastEffects[type], this);
    if (isPlain(type)) removeLight(&light);
    minDamage = minimum;
    maxDamage = maximum;
    hitBonus = bonus;
    weaponFlags = weapon;
    hitAttack = attack;
    hitFlags = kinds;
    velocity = *v;
    heading = facing;
    model = missileModel;
    textures = missileTextures;
    hitState = MissileFlying;
    flags |= NotSolid;
    // The lifetime is 300 ticks from now; impact shortens it to zero.
    expireTick = gameTick + kMissileLifetime;
    scheduleEveryFrame(this);
    impactSound = nullptr;
}

MissileWeapon::~MissileWeapon() {
    removeLight(&light);
    for (LightningArc& arc : arcs) releaseLightningArc(&arc);
    shooter.clear();
}

void MissileWeapon::update() {
    Vec3 step = velocity;
    int result = projectileStep(this, &step);
    // A touch that neither hit nor stopped the missile does not end the flight.
    result = (result & ~StepTouchedObject) | (hitState != MissileFlying ? StepTouchedObject : 0);
    if (result) impact(result);

    // Plain and quiet missiles skip the trail and never move their light; they only wait out their
    // lifetime.
    if (missileType == MissilePlain || missileType == MissilePlainAlt ||
        missileType == MissileQuiet) {
        if (gameTick >= expireTick) delete this;
        return;
    }
    trail();
    light.position = position;
    moveLightInGrid(&light);
    if (gameTick >= expireTick) delete this;
}

void MissileWeapon::impact(int result) {
    const int type = missileType;
    const char* effect = nullptr;
    if (type == MissileFire || type == MissileExplosive) effect = "spel_hit_explarrow.anm";
    else if (type == MissileIce) effect = "spel_cold_afteraffct.anm";
    else if (type == MissileShock) effect = "spel_elctric_afteraffct.anm";
    playFx(effect, this);
    // A zero expiry makes the lifetime check at the end of this same update delete the missile.
    expireTick = 0;

    // These are exact comparisons: a result carrying more than one flag skips both the dust and
    // the ground branch, but still gets the type burst below.
    if (result == StepTouchedObject) {
        // Dust only for a plain missile that was stopped; a hit that was taken raises none.
        if (hitState == MissileStopped && isPlain(type)) spawnEffect(EffectDust, &position);
    } else if (result == StepHitGround) {
        if (type == MissileFire) {
            spawnEffect(EffectFlames, &position);
        } else if (isPlain(type)) {
            // Picks one of four impact cues, numbered 1 to 4.
            const int d = int(1 + gameRandom() % 4);
            char name[32];
            if (levelFlags & kIcyGroundLevel) {
                std::snprintf(name, sizeof name, "impct_mtl_ice%d.anm", d);
                spawnEffect(EffectStoneDust, &position);
            } else {
                std::snprintf(name, sizeof name, "impct_mtl_stone%d.anm", d);
                spawnEffect(EffectDust, &position);
            }
            playFx(name, this);
        }
        // The impact sound plays only for ground impacts, never for touches.
        if (impactSound) playPositionalSound(impactSound, &position, 1.0f, 1.0f, 0.0f);
    }

    switch (type) {
    case MissileFire: {
        // From 3 to 6 embers, by one draw of gameRandom.
        const int embers = int(3 + gameRandom() % 4);
        for (int i = 0; i < embers; ++i) {
            ParticleProp* ember = createPooledObject<ParticleProp>(&position);
            (void)ember; // a full pool makes none
        }
        impactLight(&position, 255, 155, 0);
        break;
    }
    case MissileIce:
        spawnEffect(EffectIceBurst, &position);
        impactLight(&position, 0, 155, 255);
        break;
    case MissileShock:
        for (int i = 0; i < 100; ++i) {
            Vec3 q;
            randomInUnitSphere(q);
            emitParticle(&arrowShockEmitter, position,
                         Vec3{q.x * 21.6f, q.y * 21.6f, q.z * 21.6f + 1.633f}, 0.0f);
        }
        impactLight(&position, 0, 155, 255);
        break;
    case MissileExplosive:
        spawnExplosionBurst(&position);
        impactLight(&position, 255, 155, 0);
        // The explosive burst deals maxDamage as area damage around the burst point, in addition
        // to any hit already resolved by touch.
        applyAreaDamageWithMinimum(this, &position, maxDamage, 24.0f, 72.0f, 0, 0);
        break;
    default: break;
    }
}

void MissileWeapon::trail() {
    const Vec3& p = position;
    const Vec3& v = velocity;
    switch (missileType) {
    case MissileFire:
        for (int i = 0; i < 24; ++i) {
            Vec3 q, spark;
            randomInUnitSphere(q);
            const int nx = int(gameRandom() % 40) - 20;
            const int ny = int(gameRandom() % 40) - 20;
            const int nz = int(gameRandom() % 40) - 20;
            randomInUnitSphere(spark);
            // Each flame sits 0.06 s of travel ahead (velocity is in units per second), jittered
            // by -2.0 to 1.9 units per axis plus a spread of up to 1 % of the velocity.
            const Vec3 at{p.x + v.x * 0.06f + float(nx) / 10.0f + v.x * 0.01f * q.x,
                          p.y + v.y * 0.06f + float(ny) / 10.0f + v.y * 0.01f * q.y,
                          p.z + v.z * 0.06f + float(nz) / 10.0f + v.z * 0.01f * q.z};
            const Vec3 speed{spark.x * 4.0f, spark.y * 4.0f, spark.z * 4.0f};
            emitParticle(&arrowFlameEmitter, at, speed, 0.0f);
            // The ember takes back the 0.06 s lead, so it lands near the missile itself, with the
            // same jitter and speed as its flame.
            emitParticle(&arrowEmberEmitter,
                         Vec3{at.x - v.x * 0.06f, at.y - v.y * 0.06f, at.z - v.z * 0.06f}, speed,
                         0.0f);
        }
        break;
    case MissileIce:
        // 32 frost particles placed 0.08 s of travel ahead, each within 10 units, drifting in a
        // random direction at up to about 12 units.
        for (int i = 0; i < 32; ++i) {
            Vec3 a, b;
            randomInUnitSphere(a);
            randomInUnitSphere(b);
            emitParticle(&arrowFrostEmitter,
                         Vec3{p.x + v.x * 0.08f + a.x * 10.0f, p.y + v.y * 0.08f + a.y * 10.0f,
                              p.z + v.z * 0.08f + a.z * 10.0f},
                         Vec3{b.x * 12.129f, b.y * 12.129f, b.z * 12.129f}, 0.0f);
        }
        break;
    case MissileShock: {
        GameObject* from = shooter.get();
        // Arcs are drawn only for a hero shooter whose ShockArrow feat is level 2 or higher;
        // otherwise the arcs stay as initialised.
        if (from && (from->flags & IsHero) && getFeatLevel(heroIndex(from), Feat::ShockArrow) > 1) {
            const Vec3 source{p.x + v.x * 0.08f, p.y + v.y * 0.08f, p.z + v.z * 0.08f};
            updateLightningArcs(arcs, this, from, &source, 1.0f, 0, 3);
        }
        break;
    }
    default: break;
    }
}

void MissileWeapon::touch(GameObject* other) {
    // Once a hit was taken or the missile stopped, further touches are ignored, so a hit is
    // resolved at most once per missile.
    if (hitState != MissileFlying) return;
    GameObject* from = shooter.get();
    const bool otherIsHero = (other->flags & IsHero) != 0;
    const bool shooterIsHero = from && (from->flags & IsHero);
    // A hero's missile against a creature replaces the hit kinds and attack by type; plain types
    // keep the values given at creation.
    if ((other->flags & IsCreature) && shooterIsHero) {
        if (otherIsHero) return; // a hero's missile passes the other hero
        if (missileType == MissileFire) {
            hitFlags = 0x20;
            hitAttack = 100;
            const int burn = getFeatLevel(heroIndex(from), Feat::FlamingArrow);
            // The burn time grows by the FlamingArrow feat level, e.g. 2.0 for level 2, once per
            // missile because of the hitState check above.
            if (burn >= 1) static_cast<Creature*>(other)->burnTime += float(burn);
        } else if (missileType == MissileIce) {
            hitFlags = 0x400;
            hitAttack = 1000;
        } else if (missileType == MissileShock) {
            hitFlags = 0x80;
            hitAttack = 1000;
        }
    }
    if (otherIsHero) {
        const uint32_t r = gameRandom();
        const uint32_t level = uint32_t(getFeatLevel(heroIndex(other), Feat::DeflectMissiles));
        // The threshold grows by 3277 per DeflectMissiles level, e.g. 9831 at level 3; a deflected
        // missile sparks on the hero and is deleted later without any hit.
        if (r < kDeflectChancePerLevel * level) {
            static_cast<Player*>(other)->playBlockSparks();
            deleteLater();
            return;
        }
    }
    // A hit is resolved for a missile without a shooter, or when shooter and target are on
    // opposite sides: a monster's arrow against a hero, a hero's arrow against a monster.
    if (!from || (shooterIsHero && !otherIsHero) || (!shooterIsHero && otherIsHero)) {
        const int taken = resolveHit(other, this, minDamage, maxDamage, hitAttack, hitBonus,
                                     weaponFlags, uint32_t(hitFlags));
        // A resolveHit result of 1 marks the hit as taken; any other result stops the missile,
        // which the impact then treats as a stop.
        hitState = taken == 1 ? MissileHitTaken : MissileStopped;
        return;
    }
    // The shooter's own side: creatures are passed, crates stop the missile.
    if (other->flags & IsCreature) return;
    // Only a push-physics prop stops an own-side missile; other objects let it fly on.
    if (dynamic_cast<PushPhysicsProp*>(other)) hitState = MissileStopped;
}

void MissileWeapon::draw() {
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    // Rotation about z by the heading, with the position as the translation row.
    const Matrix43 m = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {position.x, position.y, position.z}}};
    // The missile glows: its ambient colour is raised by 32 for this draw.
    for (int i = 0; i < 3; ++i) sceneLight.ambient[i] = int16_t(sceneLight.ambient[i] + 32);
    drawModel(model, textures, &position, &m, nullptr, ~uint64_t(0));
    resetModelDrawSettings();
    // Undoes the raised ambient so that later draws get the normal scene colours.
    restoreSceneLightColours();

    GameObject* from = shooter.get();
    const int type = missileType;
    // A plain missile glows only when a hero shot it and has the EnchantArrows feat; its level
    // sets the glow strength.
    const int glow = (from && (from->flags & IsHero) && isPlain(type))
                         ? getFeatLevel(heroIndex(from), Feat::EnchantArrows)
                         : 0;
    if (!(type == MissileExplosive || type == MissileIce || type == MissileShock || glow)) return;
    // The angle advances 1024 per tick, so the pulse repeats every 64 ticks.
    const float pulse = cosAngle16(static_cast<Angle16>(gameTick * 1024 - 0x4000));
    for (int i = 0; i < 10; ++i) {
        // Ten halos from 0.08 s behind the missile to 0.01 s ahead of it (i = 9 gives -0.01).
        const float back = 0.08f - 0.01f * float(i);
        GlowSprite halo{};
        halo.x = position.x + velocity.x * back;
        halo.y = position.y + velocity.y * back;
        halo.z = position.z + velocity.z * back;
        // Example: i = 0 at full pulse gives (250 + 5000) * 1.2 = 6300; i = 9 at the pulse's low
        // gives (-250 + 5000 - 1800) * 1.2 = 3540.
        halo.size = (pulse * 250.0f + 5000.0f - 200.0f * float(i)) * 1.2f;
        halo.depthBias = 5.0f;
        const bool red = type == MissileExplosive;
        halo.red = red ? 255 : 50;
        halo.green = 100;
        halo.blue = red ? 50 : 255;
        // Plain missiles get 20 alpha per feat level, capped at 128: level 3 gives 60, level 7 or
        // more gives 128.
        halo.alpha = isPlain(type) ? uint8_t(std::min(20 * glow, 128)) : 128;
        halo.texture = boltHaloTexture();
        halo.angle = static_cast<int16_t>(gameTick * 512);
        halo.flags = 3;
        // Once the sprite queue refuses a halo, the rest of this missile's halos are skipped.
        if (!queueGlowSprite(halo)) break;
    }
}
