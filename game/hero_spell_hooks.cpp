// The hero's shots and spells meet the props and the creatures: arrows, lights, the healing
// column, the spell objects and bolts, the sprays and the lightning's chain arcs (kept here per
// player).
#include "game/pad_hooks.h"

#include "creatures/ball_lightning.h"
#include "creatures/dummy_damager.h"
#include "creatures/lightning_arcs.h"
#include "creatures/meteor.h"
#include "creatures/missile_weapon.h"
#include "creatures/quillet_blade.h"
#include "creatures/spell_bolts.h"
#include "creatures/spell_missiles.h"
#include "objects/game_object.h"
#include "player/hero_spell_hooks.h"
#include "props/effect_objects.h"
#include "props/fire_trail.h"
#include "props/light_effect.h"

namespace {

// Each of the two players keeps five lightning arcs here between frames: updateLightningArcs moves
// them toward a new end point and releaseLightningArcs frees them.
LightningArc heroArcs[2][5];

} // namespace

void installHeroSpellHooks() {
    // Value-initialized, so any hook not assigned below stays null when the set is handed over.
    HeroSpellHooks h{};
    // Start and end colours arrive as four-float arrays and are spread into eight separate
    // arguments; the 0.0f before the duration is fixed here and not exposed to callers.
    h.lightEffect = [](const Vec3& at, const float s[4], const float e[4], float r0, float r1, float seconds) {
        createPooledObject<LightEffect>(&at, s[0], s[1], s[2], s[3], e[0], e[1], e[2], e[3], r0, r1, 0.0f, seconds);
    };
    h.glowingCylinder = [](const Vec3& at) { createPooledObject<GlowingCylinder>(&at); };
    h.magicMissile = [](const Vec3& at, const Vec3& v, int16_t heading, bool castSound, GameObject* owner) {
        createPooledObject<MagicMissile>(&at, &v, heading, castSound, owner);
    };
    h.acidArrow = [](const Vec3& at, const Vec3& v, int16_t heading, GameObject* owner, int lo, int hi) {
        createPooledObject<MelfsAcidArrow>(&at, &v, heading, owner, lo, hi);
    };
    h.ballLightning = [](const Vec3& at, int16_t heading, GameObject* caster, int level) {
        createPooledObject<BallLightning>(&at, heading, caster, level);
    };
    h.quilletBlade = [](const Vec3& at, int16_t heading, GameObject* caster, int kind) {
        createPooledObject<QuilletBlade>(&at, heading, caster, kind);
    };
    h.meteor = [](const uint8_t* model, const uint8_t* texture, const Vec3& at, const Vec3& v, int16_t heading,
                  GameObject* owner) { createPooledObject<Meteor>(model, texture, &at, &v, heading, owner); };
    // The last argument is the pieces' lifetime in seconds (the spell's duration).
    h.fireTrailMaker = [](const Vec3& at, int16_t heading, GameObject* target, GameObject* owner,
                          const FireTrailValues& v, int trailSeconds) {
        // The weave amplitude is truncated toward zero (2.7 becomes 2) and the trail's whole
        // seconds are widened to float.
        createPooledObject<FireTrailMaker>(&at, heading, target, owner, v.lifetimeSeconds,
                                           v.turnRate, v.weaveRate, int(v.weaveAmplitude),
                                           float(trailSeconds));
    };
    h.updateLightningArcs = [](int player, GameObject* hero, const Vec3& end) {
        // A player index outside 0..1 (say -1 or 2) returns before heroArcs is indexed, since it
        // has only two rows.
        if (player < 0 || player > 1) return;
        // The hero is passed as both of the first two objects; the 1.0f, 0 and 3 are fixed for
        // every hero update.
        updateLightningArcs(heroArcs[player], hero, hero, &end, 1.0f, 0, 3);
    };
    h.releaseLightningArcs = [](int player) {
        if (player < 0 || player > 1) return;
        // Releases all five arcs of that player, whether or not an update used them.
        for (LightningArc& arc : heroArcs[player]) releaseLightningArc(&arc);
    };
    h.arrow = [](int type, const uint8_t* model, const uint8_t* textures, const Vec3& at, const Vec3& v,
                 int16_t heading, GameObject* shooter, int lo, int hi, int hitBonus, int weaponFlags,
                 int hitAttack, int hitFlags) {
        // The two zeros after the shooter are fixed here; callers of this hook cannot set them.
        createPooledObject<MissileWeapon>(type, model, textures, &at, &v, heading, shooter, 0, 0, lo, hi, hitBonus,
                                          weaponFlags, hitAttack, hitFlags);
    };
    h.sparks = [](const Vec3& at, const Vec3& v, GameObject* shooter, int impactDamage, int minimumDamage) {
        createPooledObject<Sparks>(&at, &v, shooter, 0, 0, impactDamage, minimumDamage);
    };
    h.iceBall = [](const Vec3& at, const Vec3& v, GameObject* shooter, int damage) {
        createPooledObject<IceBall>(&at, &v, shooter, 0, 0, damage);
    };
    h.fireCircle = [](const Vec3& at, int frames, float radius, GameObject* caster) {
        // A zero velocity keeps the fire circle where it was cast for its given number of frames.
        const Vec3 still = {0, 0, 0};
        createPooledObject<DummyDamager>(&at, &still, frames, radius, int32_t(DamagerFireCircle), caster, 1);
    };
    h.burningHandsSpray = [](const Vec3& source, int16_t heading, GameObject* caster) {
        emitBurningHandsCone(source, heading, caster);
    };
    h.coneOfColdSpray = [](const Vec3& source, int16_t heading, GameObject* caster) {
        emitConeOfCold(source, heading, caster);
    };
    // Nothing above takes effect until the finished set is handed over here, so a hook assigned
    // after this line would not be used.
    setHeroSpellHooks(h);
}
