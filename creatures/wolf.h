#pragma once
// Wolf: a biting wolf, regular or winter ("type" 1, which also breathes a cone of cold). It
// moves on a blended base pose (idle, a walk or run layer fading in and out, left and right
// running layers weighted by its turn so that it leans into turns), may start lying or seated
// ("start" 1 or 2), and veers off for a moment after a hit. Level object name "Wolf".
#include "creatures/creature.h"

class Wolf : public Creature {
public:
    Wolf(const Vec3* position, int16_t heading, ObjectParams params);
    ~Wolf() override;

    static AssetTable* classAssets();
    const char* className() const override { return "Wolf"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    bool winter() const { return wolfType == 1; }

    int32_t wolfType = 0;
    int16_t leanYaw = 0;       // the visual turn of the body, taken off the heading when drawn
    float lean = 0, leanVelocity = 0;
    int32_t coneSound = -1;    // the looping cone-of-cold sound

private:
    void pushBaseChannels();
    void setLocomotion(const char* clip);
    void locomotionIn();
    void locomotionOut();
    void updateLean();
    bool seen();
    bool inBiteReach(GameObject* t);
    bool inConeReach(GameObject* t);
    void coneOfCold(uint8_t events);
};

// The base pose's channels.
inline constexpr int kWolfIdleLayer = 0, kWolfMoveLayer = 1, kWolfLeftLayer = 2, kWolfRightLayer = 3;
inline constexpr int kWolfResting = 11;
inline constexpr int kWolfCone = 12;
inline constexpr int kWolfVeer = 13;
