#pragma once
// FireElemental: a body of fire drawn translucent, streaming flames and carrying its own
// light; a two-part fire blow and now and then a fire bolt. Dead, it is no longer drawn while
// its light shrinks and its flames fade, then it stops. Level object name "FireElemental".
#include "creatures/creature.h"
#include "render/light_grid.h"

class FireElemental : public Creature {
public:
    FireElemental(const Vec3* position, int16_t heading, ObjectParams params);
    ~FireElemental() override;

    static AssetTable* classAssets();
    const char* className() const override { return "FireElemental"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    float flameIntensity = 1.0f;
    PointLight flameLight = {};

private:
    void boltState(uint8_t events);
    void dying();
    Vec3 aim_{0, 0, 0};
};

// The elemental's own states beyond the pattern's.
inline constexpr int kElementalBolt = 11;
inline constexpr float kElementalLightHeight = 48.0f;
