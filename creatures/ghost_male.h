#pragma once
// GhostMale: the harmless ghost of a townsman. A faint figure with a random townsman's outfit
// that stands idle a while, walks straight to a random point (through anything) and stands
// again. Not solid, never a target, no reaction to hits. Level object name "GhostMale".
#include "creatures/creature.h"

#include <cstdint>

class GhostMale : public Creature {
public:
    GhostMale(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "GhostMale"; }
    void update() override;
    void draw() override;
    void setState(int state) override;
};

// The outfit's variant bits from the draw r and the further draw r2: a trousers bit, one
// garment group with its options, and one time in four an accessory.
uint32_t ghostOutfit(uint32_t r, uint32_t r2);

// The ghost's shadow strength: 0.3 x the default.
inline constexpr float kGhostShadowDarkness = 0.075f;
