#pragma once
// BugBear: a melee monster in three variants ("type" 0 common, 1 stronger, 2 the chief, a
// boss with the boss meter). Bugbears answer each other's alarms, wait their turn when the
// target is crowded, and throw off a piece of gear and drop loot when they die. Level object
// name "BugBear".
#include "creatures/creature.h"

class BugBear : public Creature {
public:
    BugBear(const Vec3* position, int16_t heading, ObjectParams params);

    // The class's asset table (row 0 the lump).
    static AssetTable* classAssets();
    const char* className() const override { return "BugBear"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void update() override;
    void draw() override;
    void notify(int kind, float radius, const Vec3* point, GameObject* source) override;
    void updatePartMask() override;
    void setState(int state) override;

    int32_t type() const { return playerIndex; }
    uint8_t holdPoseTaken = 0;  // the single hold pose is set while held

private:
    bool writesBossMeter() const;
    void throwGearPieces();
};

// States of its own: answering an alarm, and waiting while the target is crowded.
inline constexpr int kBugBearAlerted = 11;
inline constexpr int kBugBearCrowdWait = 12;
