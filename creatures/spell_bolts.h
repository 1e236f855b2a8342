#pragma once
// The two spell bolts of the heroes: Sparks (the fire bolt) and IceBall (the frost sphere).
// Each flies with a moving light, bursts on the first ground or object it meets with an
// impact light and area damage, trails particles and draws as a pulsing halo.
#include "creatures/projectile.h"
#include "render/light_grid.h"

#include <cstdint>

class SpellBolt : public Projectile {
public:
    struct Kind; // what tells the two bolts apart
    ~SpellBolt() override;
    void update() override;
    void draw() override;

    int32_t expireTick = 0;
    Vec3 velocity{0, 0, 0};   // units per second
    PointLight light = {};
    int32_t impactDamage = 0;
    int32_t minimumDamage = 0; // Sparks only; never above impactDamage

protected:
    SpellBolt(const Kind& kind, const Vec3* position, const Vec3* velocity, GameObject* shooter);

private:
    const Kind& kind_;
};

class Sparks : public SpellBolt {
public:
    Sparks(const Vec3* position, const Vec3* velocity, GameObject* shooter, int, int,
           int impactDamage, int minimumDamage);
};

class IceBall : public SpellBolt {
public:
    IceBall(const Vec3* position, const Vec3* velocity, GameObject* shooter, int, int, int damage);
};

// The halo texture of the bolts and missiles ("halo1.tex" of "fx.lmp" when it is loaded).
const uint8_t* boltHaloTexture();
