#pragma once
// DisplacerBeast: a fast melee beast that fades out of sight while it moves and back in when
// it stands, attacks or is hit, with a cue at each crossing. After each attack it breaks off
// and prowls before it charges again; besides its strike it has a double strike. It blends run
// and turn layers over its idle. Level object name "DisplacerBeast".
#include "creatures/creature.h"

class DisplacerBeast : public Creature {
public:
    DisplacerBeast(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "DisplacerBeast"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    uint8_t phase = 0;          // 0 fully present .. 126 vanished
    uint8_t previousPhase = 0;
    float turnBlend = 0;
    float turnBlendSpeed = 0;

private:
    void playPhaseCues();
    void updateTurnLayers();
    void movePhase();
    void chase();
    void strikeState(uint8_t events, int strikes, int attackValue);
    // Channel 0 (the base) plays the clip from its start.
    void setBaseClip(const char* name);
};

inline constexpr int kBeastDoubleStrike = 11;
inline constexpr int kBeastProwl = 12;
inline constexpr uint8_t kBeastVanished = 126;
