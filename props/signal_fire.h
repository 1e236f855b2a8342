#pragma once
// The beacon on top of a tower that the story lights once: dark until "TORR_TowerWasLit" is
// set, then four seconds of smouldering embers, a boom with a ring of sparks flying outward,
// and from then on flames, embers, smoke and a flickering orange light. An invisible object
// (the brazier is level geometry) with the light props' flicker and visibility scheduling;
// nothing is saved: the fire is rebuilt from the game variable.
#include "objects/game_object.h"
#include "props/light_props.h"
#include "render/light_grid.h"
#include "render/particles.h"

#include <cstdint>

inline constexpr int32_t kSignalFireIgnition = 240;  // the boom and the light
inline constexpr int32_t kSignalFireRingStart = 245;
inline constexpr int32_t kSignalFireRingEnd = 444;
inline constexpr int32_t kSignalFireBurning = 5000; // past every step of the lighting
inline constexpr int kSparkRingSize = 128;

// The spark ring, one for all signal fires: a second fire lighting resets it.
extern Vec3 sparkRingPositions[kSparkRingSize];
extern Vec3 sparkRingVelocities[kSparkRingSize];

class SignalFire : public GameObject {
  public:
    explicit SignalFire(const Vec3* position);
    ~SignalFire() override;
    const char* className() const override { return "SignalFire"; }
    void update() override;
    void draw() override;

    PointLight light{};
    VisibilitySchedule visibility;
    uint8_t lit = 0;
    int32_t fireTime = 0; // steps since lighting began
    uint32_t seed = 0;

  private:
    void step();
};

// The flame embers' callback as each retires: one in two leaves a child ember at its
// position with (vx / 2, vy, vz / 2) of its velocity read in 1/128 units; one child in four
// is dark smoke, the others billow.
void signalFireEmberCallback(const ParticleRecord& record);
