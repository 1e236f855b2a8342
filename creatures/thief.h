#pragma once
// Thief: the bandit. Type 0 fights with a blade and rushes in at a run when few creatures
// crowd its target; type 1 throws knives (ThiefProjectile) from up to 300 away, which stick in
// the floor as physics props when they miss. Every thief takes a random look ("unique" 1: the
// fixed one), may be placed as a corpse ("dead"), and walks to any creature hurt nearby while
// idle or wandering. Level object name "Thief". The knife is also Karne's.
#include "creatures/creature.h"
#include "creatures/spinning_missile.h"

class Thief : public Creature {
public:
    Thief(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Thief"; }
    void update() override;
    void draw() override;
    void notify(int kind, float radius, const Vec3* point, GameObject* receiver) override;
    void setState(int state) override;

    static constexpr uint32_t kKnifeInHand = 0x8000;

    int8_t thiefType = 0;  // 0 blade, 1 knife thrower

private:
    bool sees(float range, int16_t halfAngle);
    bool crowded(GameObject* t);
    void throwKnife(uint8_t events);
    Vec3 aim_{0, 0, 0};
};

inline constexpr int kThiefAlerted = 2;
inline constexpr int kThiefRush = 4;
inline constexpr int kThiefThrow = 11;

// The thrown knife: a missile that flies straight at its throw velocity, spinning, hurts the
// hero it meets and, when it meets the floor instead, lies there as a physics prop.
class ThiefProjectile : public SpinningMissile {
public:
    ThiefProjectile(const uint8_t* model, const uint8_t* texture, const Vec3* position, const Vec3* velocity,
                    int16_t heading, GameObject* owner, int minDamage, int maxDamage, int attack);

    const char* className() const override { return "ThiefProjectile"; }
    void update() override;
};

// Makes a knife from the thrower's release point at 350 along the throw heading with the
// vertical speed; the thrower's damage values and heading. Null when the pools are full.
ThiefProjectile* throwThiefKnife(Creature& thrower, const Vec3& from, int16_t throwHeading, float verticalSpeed);
