#pragma once
// Arrows and thrown weapons of the heroes and monsters, in seven types: 0 and 3 plain (with
// impact dust and sounds), 1 fire, 2 explosive, 4 plain without impact dust, 5 ice, 6 shock.
// A missile passes its own side, hits the other (resolving the hit once), can be deflected
// by a hero, and bursts by type when it meets the ground or stops.
#include "creatures/projectile.h"
#include "creatures/lightning_arcs.h"
#include "render/light_grid.h"

#include <cstdint>

enum MissileType : int32_t {
    MissilePlain = 0,
    MissileFire = 1,
    MissileExplosive = 2,
    MissilePlainAlt = 3,
    MissileQuiet = 4,
    MissileIce = 5,
    MissileShock = 6,
};

// MissileWeapon::hitState.
enum MissileHitState : uint8_t { MissileFlying = 0, MissileHitTaken = 1, MissileStopped = 2 };

class MissileWeapon : public Projectile {
public:
    MissileWeapon(int type, const uint8_t* model, const uint8_t* textures, const Vec3* position,
                  const Vec3* velocity, int16_t heading, GameObject* shooter, int, int,
                  int minDamage, int maxDamage, int hitBonus, int weaponFlags, int hitAttack,
                  int hitFlags);
    ~MissileWeapon() override;

    void update() override;
    void draw() override;
    void touch(GameObject* other) override;

    LightningArc arcs[5];
    uint8_t hitState = MissileFlying;
    int32_t missileType = MissilePlain;
    int32_t minDamage = 0, maxDamage = 0, hitBonus = 0, weaponFlags = 0, hitAttack = 0;
    int32_t hitFlags = 0;
    int32_t expireTick = 0;
    PointLight light = {};
    Vec3 velocity{0, 0, 0};            // units per second
    const uint8_t* impactSound = nullptr; // set by subclasses: played at a ground impact
    const uint8_t* model = nullptr;
    const uint8_t* textures = nullptr;

private:
    void impact(int result);
    void trail();
};
