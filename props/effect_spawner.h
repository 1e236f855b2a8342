#pragma once
// The effect spawner: the one-call burst of debris the whole game uses when something is hit,
// breaks, dies or lands (blood, dust, splashes, ice, smoke, a clump of small fires). Each
// type emits a fixed recipe of particles from thirteen particle looks of the spawner's own,
// built together on the first call; some types also play a sound or make Fire objects.
#include "engine/math/vector.h"

#include <cstdint>

struct EmitterDef;

enum EffectType : int {
    EffectBlood = 0,
    EffectBloodLasting = 1,
    EffectDust = 2,
    EffectGreenSplash = 3,
    EffectBlueSplash = 4,
    EffectFlames = 5,
    EffectGreenSplashFast = 6,
    EffectDirtClods = 7,
    EffectStoneDust = 8,
    EffectIchor = 9,
    EffectIceBurst = 10,
    EffectSmokeBurstFlash = 11,
    EffectSmokeBurst = 12,
};

// One burst of the type at the position. Any other type makes nothing (the looks are still
// built). Main thread (logic pass).
void spawnEffect(int type, const Vec3* position);

// The spawner's particle looks, in the order they are built.
enum class SpawnerLook {
    Blood,
    BloodLasting,
    Ichor,
    Dust,
    Green,
    Blue,
    Clods,
    StoneDust,
    IceMist,
    IceShard,
    Smoke,
    SmokeDark,
    Flash,
};
inline constexpr int kSpawnerLooks = 13;
// One of them (built first when no burst has been spawned yet): their live counts are the
// particles of each look alive now.
const EmitterDef& spawnerLook(SpawnerLook look);
