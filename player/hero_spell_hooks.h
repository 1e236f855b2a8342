#pragma once
// Calls from the hero's shots and spells up into the props and the creatures: the objects a
// shot or cast makes there (arrows, lights, the healing column, the spell objects and bolts,
// the sprays' damagers) and the chain arcs of the lightning. The game installs them
// (game/hero_spell_hooks.cpp); null members make nothing.
#include "engine/math/vector.h"

#include <cstdint>

class GameObject;

// A fire trail maker's values: its lifetime in seconds, the turn and weave rates in turns per
// second, the weave amplitude in Angle16 units and one value nothing reads.
struct FireTrailValues {
    float lifetimeSeconds;
    float turnRate;
    float weaveRate;
    float weaveAmplitude;
    float unread;
};

struct HeroSpellHooks {
    // A fading light: start and end colours (red, green, blue, fourth value), radii, seconds.
    void (*lightEffect)(const Vec3& at, const float start[4], const float end[4], float startRadius,
                        float endRadius, float seconds);
    // The column of light of a heal.
    void (*glowingCylinder)(const Vec3& at);
    void (*magicMissile)(const Vec3& at, const Vec3& velocity, int16_t heading, bool castSound,
                         GameObject* owner);
    void (*acidArrow)(const Vec3& at, const Vec3& velocity, int16_t heading, GameObject* owner,
                      int minDamage, int maxDamage);
    void (*ballLightning)(const Vec3& at, int16_t heading, GameObject* caster, int level);
    void (*quilletBlade)(const Vec3& at, int16_t heading, GameObject* caster, int kind);
    void (*meteor)(const uint8_t* model, const uint8_t* texture, const Vec3& at, const Vec3& velocity,
                   int16_t heading, GameObject* owner);
    // The maker's values after the target and owner, then the level.
    void (*fireTrailMaker)(const Vec3& at, int16_t heading, GameObject* target, GameObject* owner,
                           const FireTrailValues& values, int level);
    // The lightning's chain arcs of a player from the bolt's end; release lets go of them.
    void (*updateLightningArcs)(int player, GameObject* hero, const Vec3& end);
    void (*releaseLightningArcs)(int player);
    // One arrow of a shot (a missile weapon of that type, with the bow's model and texture).
    void (*arrow)(int type, const uint8_t* model, const uint8_t* textures, const Vec3& at,
                  const Vec3& velocity, int16_t heading, GameObject* shooter, int minDamage,
                  int maxDamage, int hitBonus, int weaponFlags, int hitAttack, int hitFlags);
    // The fire bolt and the frost sphere.
    void (*sparks)(const Vec3& at, const Vec3& velocity, GameObject* shooter, int impactDamage,
                   int minimumDamage);
    void (*iceBall)(const Vec3& at, const Vec3& velocity, GameObject* shooter, int damage);
    // The fire circle's damager around the caster for that many frames.
    void (*fireCircle)(const Vec3& at, int lifetimeFrames, float radius, GameObject* caster);
    // One frame of the burning hands and the cone of cold sprays from the caster's hands.
    void (*burningHandsSpray)(const Vec3& source, int16_t heading, GameObject* caster);
    void (*coneOfColdSpray)(const Vec3& source, int16_t heading, GameObject* caster);
};

// Replaces every hook; returns the previous set.
HeroSpellHooks setHeroSpellHooks(const HeroSpellHooks& hooks);
// The installed set.
const HeroSpellHooks& heroSpellHooks();
