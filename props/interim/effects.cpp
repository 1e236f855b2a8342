// Interim: effect bursts counted, timed lights without light.
#include "props/interim/effects.h"

#include "objects/object_flags.h"
#include "objects/object_tasks.h"

int32_t spawnedEffectCounts[16] = {};
SpawnedEffectLog spawnedEffectLog = {};

void spawnEffect(int type, const Vec3* position) {
    // Type 0 and numbers outside 1 to 15 are not counted here, since slot 0 belongs to explosions;
    // every type is still logged.
    if (type > 0 && type < 16) ++spawnedEffectCounts[type];
    // A ring of 32 entries indexed by calls mod 32, so the newest call overwrites the oldest.
    const int32_t at = spawnedEffectLog.calls % 32;
    spawnedEffectLog.types[at] = type;
    // A null position is logged as the origin.
    spawnedEffectLog.positions[at] = position ? *position : Vec3{0, 0, 0};
    ++spawnedEffectLog.calls;
}

void spawnExplosionBurst(const Vec3*) { ++spawnedEffectCounts[0]; }

// Seconds become frames at 60 per second, so 0.5 gives 30; a duration outside 0 to 3600 gives 0
// frames.
LightEffect::LightEffect(const Vec3* position, int16_t r0, int16_t g0, int16_t b0, int16_t x0,
                         int16_t r1, int16_t g1, int16_t b1, int16_t x1, float start, float end,
                         float, float seconds)
    : GameObject(position, nullptr, nullptr),
      startColour{r0, g0, b0, x0},
      endColour{r1, g1, b1, x1},
      startRadius(start),
      endRadius(end),
      frames(seconds > 0 && seconds < 3600 ? static_cast<int32_t>(seconds * 60.0f) : 0),
      age(0) {
    flags |= NotSaved | NotSolid | NotAlive;
    scheduleEveryFrame(this);
}

void LightEffect::update() {
    // With 30 frames, deletion comes on the 30th update; with 0 frames, on the first.
    if (++age >= frames) delete this;
}
