#pragma once
// Sessth: the lizard king, a boss fought in melee. He stands held in his throne pose until
// his trigger starts the conversation and then releases him; once "SLEY_LKBattleInit" is set
// the boss meter shows him. While free his battle music keeps playing and saving is refused.
// Below 100 hit points his armour breaks off piece by piece; at death a piece of him falls,
// the king's quest is removed and "SLEY_KilledKing" is set. Level object name "Sessth".
#include "creatures/creature.h"

class Sessth : public Creature {
public:
    Sessth(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Sessth"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void trigger(int on) override;
    void update() override;
    void draw() override;
    void setState(int state) override;

    uint8_t heldPose = 0;    // the throne part is shown
    uint8_t comboCount = 0;  // first attacks in a row

private:
    void meleeState(uint8_t events);
    void dying(uint8_t events);
    void breakArmour();
};

// His crowd wait.
inline constexpr int kSessthCrowdWait = 11;
// Variant bits: the six armour pieces, the piece lost at death, the throne pose part.
inline constexpr uint32_t kSessthArmourBits = 0x3F;
inline constexpr uint32_t kSessthDeathPiece = 0x80;
inline constexpr uint32_t kSessthHeldPart = 0x100;
