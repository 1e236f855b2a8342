#pragma once
// Minotaur: a melee monster with a plain blow and a charge, a straight run along its heading
// that hurts whatever it first runs into and raises dust at a wall. Level object name
// "Minotaur".
#include "creatures/creature.h"

class Minotaur : public Creature {
public:
    Minotaur(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Minotaur"; }
    void update() override;
    void draw() override;
    void hitWall(const Vec3* contactNormal) override;
    void bumped(GameObject** overlapped) override;
    void setState(int state) override;

    int32_t chargeHit = 0;  // 1 once the current charge met a wall or a body

private:
    void raiseDust();
};

inline constexpr int kMinotaurPause = 12;
inline constexpr int kMinotaurCharge = 13;
