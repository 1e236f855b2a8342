#pragma once
// The flying spell missiles shared by heroes and spell-casting monsters: MagicMissile, a blue
// homing bolt that corkscrews toward the nearest enemy in front of its caster, and
// MelfsAcidArrow, a straight green bolt that poisons the creature it hits and splashes acid.
// A hero's missile never hurts heroes; anybody else's hurts whatever it touches. The side is
// taken from the caster when the missile is made, so a caster deleted in flight changes
// nothing but the attacker passed on (none then).
#include "creatures/projectile.h"
#include "render/light_grid.h"
#include "render/trails.h"

#include <cstdint>


class MagicMissile : public Projectile {
public:
    // The owner is the caster; its hero flag picks the side, speed and lifetime.
    MagicMissile(const Vec3* position, const Vec3* startVelocity, int16_t heading, bool castSound,
                 GameObject* owner);
    ~MagicMissile() override;

    const char* className() const override { return "MagicMissile"; }
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;

    ObjectRef targetLink;     // the homing target (empty: none)
    Vec3 aimPoint{0, 0, 0};   // the point steered at
    Vec3 velocity{0, 0, 0};   // rebuilt every frame (units per second)
    Vec3 corkscrewPoint{0, 0, 0}; // where the ribbon and the glow are, this frame
    int32_t birthTick = 0;
    int32_t expiryTick = 0;   // 0 after a hit
    int16_t wobbleRate = 0;   // the corkscrew speed, Angle16 units per tick
    uint8_t castSound = 0;
    uint8_t heroSide = 0;     // the caster was a hero
    TrailRef ribbon = TrailRef::None; // checked: a ribbon created again for another owner is none
};

class MelfsAcidArrow : public Projectile {
public:
    MelfsAcidArrow(const Vec3* position, const Vec3* velocity, int16_t heading, GameObject* owner,
                   int minDamage, int maxDamage);
    ~MelfsAcidArrow() override;

    const char* className() const override { return "MelfsAcidArrow"; }
    void update() override;
    void touch(GameObject* other) override;

    Vec3 velocity{0, 0, 0};   // fixed, units per second
    int32_t expiryTick = 0;   // 0 after a hit
    PointLight light = {};
    TrailRef ribbon = TrailRef::None; // checked: a ribbon created again for another owner is none
    int32_t minDamage = 0, maxDamage = 0;
    uint8_t heroSide = 0;     // the caster was a hero
};

// Missile speeds, lifetimes and the target search reach.
inline constexpr float kHeroMissileSpeed = 240.0f, kMonsterMissileSpeed = 150.0f;
inline constexpr int kHeroMissileLife = 300, kMonsterMissileLife = 180, kAcidArrowLife = 300;
inline constexpr float kMissileSearchReach = 360.0f;
