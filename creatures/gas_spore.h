#pragma once
// GasSpore: a floating bladder with no attack of its own. It drifts toward its target,
// bobbing, is pushed away by whatever touches or hits it, reddens while it stays close, and
// after long enough within 150 of its target pops in a cloud of gas that hurts everything
// within 150. Killed before that it bursts harmlessly. Level object name "GasSpore".
#include "creatures/creature.h"

class GasSpore : public Creature {
public:
    GasSpore(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "GasSpore"; }
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void setState(int state) override;

    int32_t popCounter = 0;     // frames near the target, less the frames away from it
    float drawHeight = 0;       // the model is always drawn at the placement height
    float desiredSpeed = 0;
    Vec3 pushDirection{0, 0, 0};
    float pushFactor = 0;
    Vec3 popCentre{0, 0, 0};
    int32_t popFrames = 0;

private:
    void pushAwayFrom(const GameObject& other);
    void popParticles();
    void trailParticle();
};

inline constexpr int32_t kSporePopThreshold = 150;
inline constexpr int kSporeFlourish = 11;
inline constexpr int kSporeSillyFlourish = 12;
