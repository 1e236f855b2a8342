#pragma once
// Interim: the water queries of the world renderer until it lands. Without a probe hook no
// water lies anywhere; disturbances are only counted.
#include "engine/math/vector.h"

#include <cstdint>

using WaterProbeHook = int (*)(const Vec3* position, float radius);
// Installs the probe (null: no water); returns the previous one.
WaterProbeHook setWaterProbeHook(WaterProbeHook hook);

// Non-zero when a collidable world object (water) lies under the position within the radius.
int probeWorldObject(const Vec3* position, float radius, int* id);
// Displaces the water surface around the point; 0 when no water lies there.
int disturbWater(const Vec3* point, float amount, float radius);
extern int32_t waterDisturbCount;
