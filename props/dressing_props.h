#pragma once
// Level dressing with particles and sound: ForceField, a curtain of sparks that blocks the way
// while on and hums; WaterStair, a water cascade, heavier once signalled; PointSourceSound, an
// invisible source that repeats one sound while the view focus point is near.
#include "objects/game_object.h"
#include "objects/membership.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kForceFieldStateSize = 1;
inline constexpr int kPointSourceRadius = 960;

class PointSourceSound : public GameObject {
  public:
    // One of `item` (a sound-event clip, played at the position) and `sample` (a registered
    // sample, played flat) is given.
    PointSourceSound(const Vec3* position, const uint8_t* item, const uint8_t* sample, float volume);
    ~PointSourceSound() override;
    const char* className() const override { return "PointSourceSound"; }
    void update() override;

    const uint8_t* item = nullptr;
    const uint8_t* sample = nullptr;
    int32_t activationRadius = kPointSourceRadius;
    float volume = 1.0f;
    int32_t handle = -1; // the playing sound, -1 when none
    uint8_t active = 0;
};

class ForceField : public GameObject {
  public:
    ForceField(const Vec3* position, int16_t heading, ObjectParams params);
    ~ForceField() override;
    const char* className() const override { return "ForceField"; }
    void trigger(int on) override;
    void update() override;
    void draw() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    PointSourceSound* sound() const;

    int8_t on = 0;
    int8_t active = 0;       // 1 while in an update list for its sparks
    int32_t idleUpdates = 0; // updates since it was last drawn
    ObjectRef soundRef;      // the hum it owns

  private:
    void dropSound();
};

class WaterStair : public GameObject {
  public:
    explicit WaterStair(const Vec3* position);
    const char* className() const override { return "WaterStair"; }
    // On or off alike: it turns on for good.
    void trigger(int on) override;
    void update() override;

    int8_t active = 0;
    int32_t on = 0;
};
