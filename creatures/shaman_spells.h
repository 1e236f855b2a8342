#pragma once
// The kobold shaman's two spell objects. FlameBall: a slow fire bolt seen only by its light
// and particles; it flashes where it hits and leaves flames on the ground or a wall, but
// hurts nothing. poisonGasSpell: a cloud of gas that hurts what stays in it once a second for
// five seconds, sparing its caster's kin by its kind (0 kobolds and shamans, 1 zombies,
// 2 lizardmen and Sessth). The lizardman and the zombie make the same cloud.
#include "creatures/projectile.h"
#include "render/light_grid.h"

#include <cstdint>

class FlameBall : public Projectile {
public:
    FlameBall(const Vec3* position, const Vec3* velocity, GameObject* shooter);
    ~FlameBall() override;

    const char* className() const override { return "FlameBall"; }
    void update() override;

    int32_t lifeEnd = 0;
    Vec3 velocity{0, 0, 0};  // units per second
    PointLight boltLight = {};
};

enum PoisonGasKind : int32_t { GasOfKobolds = 0, GasOfZombies = 1, GasOfLizardmen = 2 };

class poisonGasSpell : public GameObject {
public:
    poisonGasSpell(const Vec3* centre, int32_t gasKind);

    const char* className() const override { return "poisonGasSpell"; }
    void update() override;

    int32_t lifeEnd = 0;
    int32_t radius = 20;
    int32_t gasKind = GasOfKobolds;
};

inline constexpr int kFlameBallLife = 600;
inline constexpr int kPoisonGasLife = 300;
