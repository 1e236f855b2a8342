#pragma once
// Umberhulk: a heavy melee monster with three attacks chosen by reach (a double slash close
// in, a slash, a long thrust), a hit-reaction cooldown and no loot. Every sound comes from its
// clips' sound events. Level object name "Umberhulk".
#include "creatures/creature.h"

class Umberhulk : public Creature {
public:
    Umberhulk(const Vec3* position, int16_t heading, ObjectParams params);

    // The class's asset table (row 0 the lump).
    static AssetTable* classAssets();
    const char* className() const override { return "Umberhulk"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    int32_t hitReactionDeadline = 0;  // clock value before which a hit reaction is refused
};

// States of its own: the close double slash and the long thrust.
inline constexpr int kUmberhulkCloseAttack = 12;
inline constexpr int kUmberhulkThrust = 11;
