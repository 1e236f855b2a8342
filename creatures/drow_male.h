#pragma once
// DrowMale: the drow warrior. "type" 0 is a swordsman who closes in and slashes, holds off
// while others crowd his target and waits, any other type a crossbowman who keeps his
// distance, jogs away from a hero within 100 and shoots bolts led on a moving hero. A type 1
// warrior sidesteps missiles (the take-damage slot of DrowFemale). Each is dressed at random
// from his model's optional parts; his weapons fall from his body at death. Level object name
// "DrowMale".
#include "creatures/creature.h"

#include <cstdint>

class DrowMale : public Creature {
public:
    DrowMale(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "DrowMale"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void update() override;
    void draw() override;
    void setState(int state) override;

    int32_t type() const { return playerIndex; }
    bool crossbowman() const { return playerIndex != 0; }

private:
    void fightState();
    void shootState(uint8_t events);
    void jogAwayState();
    void holdOffState();
    void waitState();
    void sidestepState();
    void throwWeapons();
    Vec3 aim_{0, 0, 0};
};

// The warrior's own state beyond the drows' shared numbers (drow_female.h).
inline constexpr int kDrowJogAway = AiFlee;  // 7

// The variant groups of the two swords and the crossbow.
inline constexpr uint32_t kDrowSwordA = 0x1000, kDrowSwordB = 0x2000, kDrowCrossbow = 0x4000;

// A warrior's outfit, drawn in the table's order (random bits of GameRandom).
uint32_t drowWarriorOutfit(bool crossbowman);
