#pragma once
// Fire trails: FireTrailMaker is an invisible runner that races along the ground at 300 units
// a second (homing on a target, turning at a fixed rate, weaving) and drops a FireTrail piece
// every few frames; each piece is a stretch of flames from where it was dropped to the runner,
// stretching until the next piece is dropped, that burns what touches it on every twelfth tick.
#include "objects/game_object.h"

#include <cstdint>

class FireTrail : public GameObject {
public:
    FireTrail(const Vec3* position, const Vec3* otherEnd, bool blueFlames, GameObject* caster,
              float lifetimeSeconds);
    ~FireTrail() override;

    const char* className() const override { return "FireTrail"; }
    void update() override;
    void draw() override {}
    void touch(GameObject* other) override;

    Vec3 otherEnd{0, 0, 0};   // the far end of the stretch; the position is the near end
    int32_t expiryTick = 0;
    uint8_t blueFlames = 0;
    ObjectRef casterLink;      // may be empty: then everybody takes 3
};

class FireTrailMaker : public GameObject {
public:
    // Rates in turns per second; the weave amplitude in Angle16 units. Target and caster may be
    // null.
    FireTrailMaker(const Vec3* position, int16_t heading, GameObject* target, GameObject* caster,
                   float lifetimeSeconds, float turnRate, float weaveRate, int weaveAmplitude,
                   float trailLifetimeSeconds);
    ~FireTrailMaker() override;

    const char* className() const override { return "FireTrailMaker"; }
    void update() override;
    void draw() override {}

    int32_t trailCounter = 0;  // frames since the last piece
    int32_t expiryTick = 0;
    int32_t frameCount = 0;
    ObjectRef targetLink, casterLink;
    int16_t weaveRate = 0, weaveAmplitude = 0, turnRate = 0, weavePhase = 0;
    float trailLifetime = 0;
    ObjectRef currentTrail;    // the piece being stretched
    uint8_t heroCaster = 0;    // the caster was a hero when the runner was made

private:
    void dropPiece();
};

// The runner speed in units per second and the homing turn per frame.
inline constexpr float kFireRunnerSpeed = 300.0f;
inline constexpr int kFireRunnerTurn = 273;
