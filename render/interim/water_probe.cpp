// Interim: water probes through a hook.
#include "render/interim/water_probe.h"

namespace {
WaterProbeHook g_probe = nullptr;
}

int32_t waterDisturbCount = 0;

WaterProbeHook setWaterProbeHook(WaterProbeHook hook) {
    WaterProbeHook old = g_probe;
    g_probe = hook;
    return old;
}

int probeWorldObject(const Vec3* position, float radius, int* id) {
    const int hit = g_probe ? g_probe(position, radius) : 0;
    if (id) *id = hit ? 0 : -1;
    return hit;
}

int disturbWater(const Vec3* point, float, float radius) {
    if (!probeWorldObject(point, radius, nullptr)) return 0;
    ++waterDisturbCount;
    return 1;
}
