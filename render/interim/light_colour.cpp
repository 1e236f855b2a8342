// Interim: the scene light's base ambient (see the header).
#include "render/interim/light_colour.h"

#include "render/scene_light.h"

uint32_t lightColourAt(const Vec3&) {
    const uint8_t* a = sceneLight.baseAmbient;
    return uint32_t(a[0]) | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16;
}
