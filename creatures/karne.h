#pragma once
// Karne, the knife-throwing boss. He waits unhurt until his trigger makes him talk and the
// dialog script releases him; once "karneBattleInit" is set the boss meter shows him. He
// draws and sheathes his sword, parries frontal blows while standing between attacks, throws
// knives (two at a time below 300 hit points), vanishes under a smoke bomb and reappears
// aside, blinks home when lured too far, may throw a last knife while dying, and sets
// "karneDead". In "cuttown" he uses the reduced table without parry and smoke-bomb clips.
// Level object name "Karne".
#include "creatures/creature.h"

class Karne : public Creature {
public:
    Karne(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    static AssetTable* reducedAssets();
    const char* className() const override { return "Karne"; }
    void update() override;
    void draw() override;
    void trigger(int on) override;
    void setState(int state) override;

    static constexpr uint32_t kSwordDrawn = 0x2;
    bool swordDrawn() const { return variantBits & kSwordDrawn; }

    int32_t smokeBombTimer = 0;  // clock before which no smoke bomb is thrown
    int32_t knifeTimer = 0;      // governs the throwing windows
    uint8_t smokeFlag = 0;       // smoke pours from him between the burst and the blink

private:
    bool inMeleeReach(GameObject* t);
    void meleeChoice();
    void throwKnives(uint8_t events);
    void dying(uint8_t events);
    void bloodBehind();
    void smoke(int count);
    Vec3 aim_{0, 0, 0};
};

inline constexpr int kKarneStand = 4;
inline constexpr int kKarneThrow = 11;
inline constexpr int kKarneSmokeBomb = 12;
