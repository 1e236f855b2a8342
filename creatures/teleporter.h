#pragma once
// Teleporter: a shimmering column of particles that marks a teleport spot. It is a creature
// with 10,000 hit points that only emits; it moves nothing itself.
#include "creatures/creature.h"

class Teleporter : public Creature {
  public:
    Teleporter(const Vec3* position, int16_t heading, ObjectParams params);
    const char* className() const override { return "Teleporter"; }
    void update() override;
};
