#pragma once
// The burning rock a hero hurls: a missile weapon that trails fire and smoke, and on impact
// bursts into an explosion with a light, a camera shake and area damage that spares heroes.
#include "creatures/missile_weapon.h"

class Meteor : public MissileWeapon {
public:
    Meteor(const uint8_t* model, const uint8_t* texture, const Vec3* position, const Vec3* velocity,
           int16_t heading, GameObject* owner);

    const char* className() const override { return "Meteor"; }
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;

    int16_t spin = 0;      // the roll about the direction of travel
    uint8_t heroSide = 0;  // the caster was a hero; kept when the caster is deleted in flight
};
