#pragma once
// DrowRider: a mounted drow. It charges its target and strikes in passing with its own hit,
// veers aside when it is right in front of the target, and waits at a distance while another
// rider is near the same target, so that riders take turns. Its gait is four looping layers
// (idle, walk and the two turn leans) whose weights follow its movement and its lean spring.
// Level object name "DrowRider".
#include "creatures/creature.h"

#include <cstdint>

class DrowRider : public Creature {
public:
    DrowRider(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "DrowRider"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    // 1 when no other living rider is in the box of +-100 around the target, else 0.
    static int laneClear(DrowRider* rider, GameObject* target);
    // One step of the lean spring: the lean follows turnVelocity / 512 and weighs the leans.
    void updateLean();
    // The weight and weight rate of a layer (0 idle, 1 walk, 2 lean left, 3 lean right).
    float layerWeight(int index) const;
    float layerRate(int index) const;

    float lean = 0;
    float leanVelocity = 0;
    int32_t type() const { return playerIndex; }

private:
    void idleState();
    void chargeState();
    void strikeState(uint8_t events);
    void walkStep();
    void dying(uint8_t events);
    // The layer's channel (found by its clip), or null when its clip is missing or covered.
    AnimChannel* layer(int index);
};

// The rider's waiting state while another rider has the target's lane.
inline constexpr int kRiderWaitTurn = 11;
inline constexpr int kRiderLayers = 4;

// The rider's outfit from one draw v, by whether "type" is 0.
uint32_t drowRiderOutfit(uint32_t v, bool typeZero);
