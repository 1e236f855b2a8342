#pragma once
// GelCube: a slow gelatinous cube. It turns to face its target and then engulfs it when close,
// lunges at it across the floor or spits a spray of globs (CubeProjectile) that splash acid
// where they land. A lunge into a wall or a creature stops it with a hit reaction and bruises
// what it hit; a cube that is only bumped steps aside. Its corpse sinks into the floor and is
// not saved. Level object name "GelCube".
#include "creatures/creature.h"
#include "creatures/projectile.h"

class GelCube : public Creature {
public:
    // The parameters are not passed on: "wait", "initScript" and "hide" have no effect.
    GelCube(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "GelCube"; }
    void update() override;
    void draw() override;
    void hitWall(const Vec3* normal) override;
    void bumped(GameObject** overlapped) override;
    void setState(int state) override;

    int32_t attackCooldown = 0;  // clock before which no new lunge starts
    float animSpeed = 1.0f;      // factor of the animation step

private:
    void chase();
    void lunge(uint8_t events);
    void spit(uint8_t events);
    void dying(uint8_t events);
    // A blue splash at its front, at a random height on its body (one draw).
    void splashAtFront();
    Vec3 aim_{0, 0, 0};
};

inline constexpr int kGelCubeLunge = 11;
inline constexpr int kGelCubeSpit = 12;

// A glob of the cube: arcs under gravity and splashes acid where it lands or touches anything
// but a cube. With its cube gone every touch counts and the splash has no attacker.
class CubeProjectile : public AnimatedMissile {
public:
    CubeProjectile(const Vec3* position, const Vec3* velocity, GelCube* owner);

    const char* className() const override { return "CubeProjectile"; }
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;

    int32_t hitFlag = 0;      // 1 once it touched something other than a cube or hit the ground
    int32_t expiryTick = 0;
    Vec3 velocity{0, 0, 0};
    float drawScale = 1.0f;
};
