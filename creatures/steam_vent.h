#pragma once
// A vent that blows a jet of steam the way it faces, on for some frames of every period by the
// game clock alone (vents with the same numbers run in step), hissing while on and scalding
// whatever stands in the jet through short-lived damage carriers. It animates only while drawn
// in the last 31 frames; off screen it neither emits, hurts nor sounds.
#include "objects/game_object.h"
#include "props/light_props.h"

#include <cstdint>

class Steam : public GameObject {
  public:
    // The first parameter, whatever its key, holds "on,period" (frames); without parameters
    // the vent is never on.
    Steam(const Vec3* position, int16_t heading, ObjectParams params);
    ~Steam() override;
    const char* className() const override { return "Steam"; }
    void update() override;
    void draw() override;

    int16_t onFrames = 0;
    int16_t period = 1;
    Vec3 jetVelocity{0, 0, 0};
    Vec3 mistVelocity{0, 0, 0};
    VisibilitySchedule visibility;
    int32_t soundHandle = -1; // the hiss, -1 when none
    int32_t isOff = 1;

  private:
    void stopHiss();
};

// Reads "on,period" as the vent does: each number checked and clamped to 0..32767; a period
// below 1 becomes 1. Missing numbers are 0.
void readSteamTiming(const char* text, int16_t* onFrames, int16_t* period);
