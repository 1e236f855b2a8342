#pragma once
// Calls from the hero's spells up into the props: the objects a cast makes there (lights,
// the healing column, the spell objects) and the chain arcs of the lightning. The game
// installs them (game/hero_spell_hooks.cpp); null members make nothing.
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
};

// Replaces every hook; returns the previous set.
HeroSpellHooks setHeroSpellHooks(const HeroSpellHooks& hooks);
