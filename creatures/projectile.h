#pragma once
// Projectiles: small objects that fly along a velocity until they meet the ground or another
// object, remember who shot them and do their damage on impact. The step here moves every
// projectile class; spell bolts, missiles and spit projectiles build on the base.
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "anim/anim_channels.h"

#include <cstdint>

class Projectile : public GameObject {
public:
    // The projectile set-up: an owned missile, never saved, not solid, radius 12.
    Projectile(const Vec3* position, GameObject* shooter);
    ~Projectile() override;

    ObjectRef shooter;      // empties itself when the shooter is deleted
    uint8_t splashed = 0;   // 1 once it splashed into water
};

// Result bits of projectileStep.
enum ProjectileStepResult : int { StepHitGround = 1, StepTouchedObject = 2 };

// One frame of flight: the velocity (units per second) becomes this frame's step in place.
// A step ending under the ground backs off along itself in tenths (at most 19); the first
// water under the projectile splashes once; every object it overlaps is touched both ways.
int projectileStep(Projectile* projectile, Vec3* velocity);

// The base of the monster spit projectiles: one animation channel of their own.
class AnimatedMissile : public Projectile {
public:
    AnimatedMissile(const Vec3* position, GameObject* shooter);
    ~AnimatedMissile() override;

    // A constant per class that nothing calls through the virtual table.
    virtual int missileClass() const;
    // The model at the position, turned by the heading and scaled, with the channel.
    void drawModel(const uint8_t* model, const uint8_t* textures, float scale);

    AnimChannelStack anim{1};
};
