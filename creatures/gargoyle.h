#pragma once
// Gargoyle: a stone creature perched motionless until a target comes near; it wakes, flies
// at it with a bobbing hover and claws. Its fire bolt is started only from outside (a
// script's setMonsterState). Dead, it crumbles into rock pieces, at once or when its death
// clip ends. Level object name "Gargoyle".
#include "creatures/creature.h"

#include <cstddef>

class Gargoyle : public Creature {
public:
    Gargoyle(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Gargoyle"; }
    void update() override;
    void draw() override;
    void setState(int state) override;
    // A corpse comes back crumbled: not drawn (its saved state has no flag for it).
    int restoreState(const void* record, size_t size) override;

    // The rock break: a cue, a piece for every entry of the full (27 single parts) or the
    // quick table (nine groups), the gargoyle undrawn and two smoke bursts. A short pool
    // makes fewer pieces.
    static void crumble(Creature& object, bool full);
    // The hover bob of the draw at a clock value: (3 cos a, 3 sin a, 5 cos a), a = clock x 1500.
    static Vec3 hoverBob(int32_t clock);

private:
    void boltState(uint8_t events);
    Vec3 aim_{0, 0, 0};
};

// The fire bolt state, entered only through setMonsterState.
inline constexpr int kGargoyleBolt = 11;
