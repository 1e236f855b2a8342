#pragma once
// The missiles of the dragon fight: the ice boulder of the frost breath, which tumbles under
// gravity leaving a frost trail, bounces, hurts what it touches (never another dragon) and
// bursts into seven pieces; and the chunk of ice dropped while the dragon flies, which falls
// from rest and shatters on its first contact. Both belong to the dragon and are never saved.
#include "creatures/spinning_missile.h"

class DragonProjectile : public SpinningMissile {
public:
    DragonProjectile(const uint8_t* model, const uint8_t* texture, const Vec3* position,
                     const Vec3* velocity, int16_t heading, GameObject* owner);

    const char* className() const override { return "DragonProjectile"; }
    void update() override;
    void touch(GameObject* other) override;

    Vec3 lastPosition{0, 0, 0};  // where the previous contact check left it

private:
    void burst();
};

class DragonFallingIce : public MissileWeapon {
public:
    // At rest at the position, turned to the heading.
    DragonFallingIce(const uint8_t* model, const uint8_t* texture, const Vec3* position,
                     int16_t heading, GameObject* owner);

    const char* className() const override { return "DragonFallingIce"; }
    void update() override;
};

// "boulder.vif" and "boulder.tex" of "dragon.lmp", looked up once per lump generation.
const uint8_t* dragonBoulderModel();
const uint8_t* dragonBoulderTexture();
