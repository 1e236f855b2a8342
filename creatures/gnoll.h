#pragma once
// Gnoll: a melee monster with three slashing attacks, a walking chase and a running chase for
// targets that turn their backs, and armour pieces that hits knock off. A "dead" gnoll is
// placed as a corpse. Level object name "Gnoll".
#include "creatures/creature.h"

class Gnoll : public Creature {
public:
    Gnoll(const Vec3* position, int16_t heading, ObjectParams params);

    // The class's asset table (row 0 the lump).
    static AssetTable* classAssets();
    const char* className() const override { return "Gnoll"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void update() override;
    void draw() override;
    void setState(int state) override;

    // Throws the piece of a detachable variant bit (0, 1, 3, 4): flying off a hit, or falling
    // at death. Other bits, or a bit not set: nothing.
    void detachPart(int bit, bool flying);

    int32_t type() const { return playerIndex; }
    Vec3 lastTargetPosition{0, 0, 0};

private:
    void layDecal();
};

inline constexpr int kGnollCrowdWait = 11;
