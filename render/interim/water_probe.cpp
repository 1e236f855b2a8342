// Interim: water probes through a hook.
#include "render/interim/water_probe.h"

namespace {
WaterProbeHook g_probe = nullptr;
WaterSurfaceHook g_surface = nullptr;
} // namespace

int32_t waterDisturbCount = 0;

WaterProbeHook setWaterProbeHook(WaterProbeHook hook) {
    // The previous hook is returned so a caller can put it back.
    WaterProbeHook old = g_probe;
    g_probe = hook;
    return old;
}

int probeWorldObject(const Vec3* position, float radius, int* id) {
    const int hit = g_probe ? g_probe(position, radius) : 0;
    // The id is 0 on a hit and -1 on a miss; no other object identity is given.
    if (id) *id = hit ? 0 : -1;
    return hit;
}

WaterSurfaceHook setWaterSurfaceHook(WaterSurfaceHook hook) {
    WaterSurfaceHook old = g_surface;
    g_surface = hook;
    return old;
}

int probeWater(const Vec3* position, float radius, float* surface) {
    if (!probeWorldObject(position, radius, nullptr)) return 0;
    // The surface hook is asked only after the probe reports water.
    if (surface) *surface = g_surface ? g_surface(position) : 0.0f;
    return 1;
}

// The amount is ignored; a disturbance is only counted when the probe finds water.
int disturbWater(const Vec3* point, float, float radius) {
    if (!probeWorldObject(point, radius, nullptr)) return 0;
    ++waterDisturbCount;
    return 1;
}
