#pragma once
// Interim: the water queries of the world renderer until it lands. Without a probe hook no
// water lies anywhere; disturbances are only counted. The surface height comes from a hook of
// its own (0 without one).
#include "engine/math/vector.h"

#include <cstdint>

using WaterProbeHook = int (*)(const Vec3* position, float radius);
// Installs the probe (null: no water); returns the previous one.
WaterProbeHook setWaterProbeHook(WaterProbeHook hook);

// Non-zero when a collidable world object (water) lies under the position within the radius.
int probeWorldObject(const Vec3* position, float radius, int* id);

using WaterSurfaceHook = float (*)(const Vec3* position);
// Installs the surface height answer (null: 0); returns the previous one.
WaterSurfaceHook setWaterSurfaceHook(WaterSurfaceHook hook);
// Non-zero when water lies under the position within the radius; then its surface height in
// *surface (when not null).
int probeWater(const Vec3* position, float radius, float* surface);
// Displaces the water surface around the point; 0 when no water lies there.
int disturbWater(const Vec3* point, float amount, float radius);
extern int32_t waterDisturbCount;
