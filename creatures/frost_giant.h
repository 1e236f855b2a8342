#pragma once
// FrostGiant: a large melee monster with a sweeping blow, a long-reach blow, a stomp that
// shakes the camera and cannot be blocked, and a boulder throw led ahead of a moving hero.
// "type" 2 is the king, who only looks different. A piece of him falls when he dies.
// Level object name "FrostGiant".
#include "creatures/creature.h"

class FrostGiant : public Creature {
public:
    FrostGiant(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "FrostGiant"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    bool king() const { return giantType == 2; }

    uint8_t holdingBoulder = 0;  // from the start of a throw until the boulder leaves his hand
    int8_t giantType = 0;

private:
    void strikeState(uint8_t events, float reach, uint32_t kind, bool turning);
    void throwState(uint8_t events);
    void dying(uint8_t events);
    Vec3 aim_{0, 0, 0};
};

// The giant's own states beyond the pattern's.
inline constexpr int kGiantRoar = 11;
inline constexpr int kGiantLongBlow = 13;
inline constexpr int kGiantThrow = 14;
inline constexpr int kGiantStomp = 15;
