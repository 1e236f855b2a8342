#pragma once
// Slime: a translucent blob that lurches, strikes with its own element, spits one to four
// globs (SlimeProjectile) that splash where they land, and melts into the floor when it dies
// (its corpse is not saved). It takes no parameters. Level object name "Slime".
#include "creatures/creature.h"
#include "creatures/projectile.h"

class Slime : public Creature {
public:
    // The parameters are not passed on: its keys have no effect.
    Slime(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Slime"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    float fade = 1.0f;  // the shadow's strength while dying

private:
    void lurch(uint8_t events);
    void spit(uint8_t events);
    Vec3 aim_{0, 0, 0};
};

inline constexpr int kSlimeSpit = 11;

// A glob of slime: arcs under gravity, splashes area damage of the slime's element where it
// lands or touches something (never a slime, never another glob).
class SlimeProjectile : public AnimatedMissile {
public:
    SlimeProjectile(const Vec3* position, const Vec3* velocity, Slime* owner, float scale);

    const char* className() const override { return "SlimeProjectile"; }
    int missileClass() const override { return 3; }
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;

    // 1 once it must splash. (Projectile::splashed is the water splash of the step.)
    uint8_t globSplashed = 0;
    int32_t expireTick = 0;
    Vec3 velocity{0, 0, 0};
    float globScale = 1.0f;
    float startHeight = 0;
};
