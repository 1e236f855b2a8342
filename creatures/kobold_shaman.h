#pragma once
// KoboldShaman: the kobolds' caster. It keeps a short distance from its target and casts an
// insect swarm, a flame ball or a poison cloud at random; close up it strikes with its staff.
// A slashing death may take its head off. Level object name "KoboldShaman".
#include "creatures/creature.h"

class KoboldShaman : public Creature {
public:
    KoboldShaman(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "KoboldShaman"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    int32_t nextSpellTime = 0;  // no cast before this clock value

private:
    void castState(uint8_t events);
};

// The shaman's own states beyond the pattern's.
inline constexpr int kShamanCast = 11;
inline constexpr int kShamanKeepDistance = 12;
inline constexpr uint32_t kShamanHeadOff = 0x8;
