#pragma once
// Yeti: a blunt melee monster that roars; half of them (by their AI serial's parity) also
// walk and throw boulders, the others chase at a run. Cold cannot hurt it outside the level
// "windwalk", where the yetis are brown. Level object name "Yeti".
#include "creatures/creature.h"

class Yeti : public Creature {
public:
    Yeti(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Yeti"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    int32_t yetiFlags = 0;     // kYetiHoldsBoulder while a boulder is in its hand
    int8_t tauntLoops = 0;
    int8_t tauntKind = 0;      // 5 the looped roar, 6 the one-shot roar
    int32_t tauntDeadline = 0; // no new roar before this clock value
    int32_t brownYeti = 0;
    uint8_t thrower = 0;

private:
    void throwState(uint8_t events);
    const uint8_t* boulderTexture() const;
    Vec3 aim_{0, 0, 0};
};

inline constexpr int32_t kYetiHoldsBoulder = 1;
inline constexpr int kYetiThrow = 11;
inline constexpr int kYetiRoar = 12;
