#pragma once
// Thrown missiles drawn rolling about their heading: the boulders of the dragon and of the
// throwing creatures, the lizardman's and the thief's missiles. They are plain missiles (no
// light) whose `spin` sits directly behind the missile fields.
#include "creatures/missile_weapon.h"

#include <cstdint>

class SpinningMissile : public MissileWeapon {
public:
    using MissileWeapon::MissileWeapon;

    void draw() override { drawSpinningMissile(); }
    // The model at the position, turned by the heading and rolled by `spin` about it, with
    // the parts of the mask drawn (all by default).
    void drawSpinningMissile(uint64_t drawMask = ~uint64_t(0));

    int16_t spin = 0;
};

// True while the object waits on the kill list (a touch inside its own step deleted it).
bool awaitsDeletion(const GameObject* object);
