#pragma once
// Skeleton: the undead foot soldier, a swordsman or an archer, plain or armoured; it may lie
// buried and rise when a hero comes near, summoners raise it, and it falls apart into its
// bone groups when it dies (it leaves no corpse). Level object name "Skeleton".
#include "creatures/creature.h"

class Skeleton : public Creature {
public:
    // Summon kind 0 is a placed skeleton ("type" key); summoners pass 1..8: kind - 1 for
    // kinds up to 4, else kind - 5 rising quietly. Other kinds count as type 0.
    Skeleton(const Vec3* position, int16_t heading, ObjectParams params, int summonKind = 0);

    static AssetTable* classAssets();
    const char* className() const override { return "Skeleton"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    bool archer() const { return skeletonType >= 2; }

    uint32_t skeletonType = 0;  // 0 swordsman, 1 armoured swordsman, 2 archer, 3 armoured archer
    uint8_t quietRise = 0;

private:
    void shoot(uint8_t events);
    void fallApart();
    void dropTypeLoot();
    void bury();
    Vec3 aim_{0, 0, 0};
};

inline constexpr int kSkeletonBuried = 11;
inline constexpr int kSkeletonRising = 12;
inline constexpr int kSkeletonCrowdWait = 13;
inline constexpr int kSkeletonShoot = 14;
