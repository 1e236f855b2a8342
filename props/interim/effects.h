#pragma once
// Interim: the effect spawner and timed lights until the effect code lands. Bursts are only
// counted; a LightEffect lives its duration and deletes itself, lighting nothing.
#include "engine/math/vector.h"
#include "objects/game_object.h"

#include <cstdint>

// Effect numbers of spawnEffect.
enum EffectType : int { EffectDust = 2, EffectFlames = 5, EffectStoneDust = 8, EffectIceBurst = 10 };

void spawnEffect(int type, const Vec3* position);
// The fire explosion of the fire bolt and the explosive arrow.
void spawnExplosionBurst(const Vec3* position);
// Bursts since start-up by effect number (0..15; the explosion counts under 0); tests reset.
extern int32_t spawnedEffectCounts[16];
// Every spawnEffect call since the last reset, Blood included: the number of calls and the
// types and positions of the last 32 (tests read and reset it).
struct SpawnedEffectLog {
    int32_t calls;
    int32_t types[32];
    Vec3 positions[32];
};
extern SpawnedEffectLog spawnedEffectLog;

// A timed point light whose colour and radius ramp from start to end over the duration.
class LightEffect : public GameObject {
public:
    LightEffect(const Vec3* position, int16_t r0, int16_t g0, int16_t b0, int16_t x0, int16_t r1,
                int16_t g1, int16_t b1, int16_t x1, float startRadius, float endRadius,
                float unused, float seconds);
    void update() override;

    int16_t startColour[4];
    int16_t endColour[4];
    float startRadius, endRadius;
    int32_t frames; // lifetime
    int32_t age;
};
