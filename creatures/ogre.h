#pragma once
// Ogre: a blunt melee monster that also picks up and throws a boulder at its target. "type" 0
// is the common ogre, any other value the big one; pieces of its gear fall off when it dies.
// Level object name "Ogre".
#include "creatures/creature.h"

class Ogre : public Creature {
public:
    Ogre(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Ogre"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    int32_t ogreType = 0;
    uint8_t holdingBoulder = 0;
    uint8_t greyBoulders = 0;  // the "burneye" levels throw grey boulders

private:
    void throwState(uint8_t events);
    Vec3 aim_{0, 0, 0};
};

inline constexpr int kOgreThrow = 11;
