#pragma once
// Interim: the point light record that moving objects carry, until the light grid lands.
// Placing and removing only mark whether the light is in the grid.
#include "engine/math/vector.h"

#include <cstdint>

struct PointLight {
    int32_t lightSet;
    int16_t colour[4];      // r, g, b, x
    int16_t colourCopy[4];
    float radius;
    float inverseRadiusSq;
    float outerRadius;
    float inverseOuterRadiusSq;
    Vec3 position;
    uint8_t inGrid;          // stands in for the light grid link
};

// Both colour copies, both radii with 1/radius^2 beside them.
void setPointLight(PointLight* light, int16_t r, int16_t g, int16_t b, int16_t x, float radius);
void setPointLightColour(PointLight* light, int16_t r, int16_t g, int16_t b, int16_t x);
// Links the light into the grid cell of its position (again, when it moved).
void placeLightInGrid(PointLight* light);
void removeLight(PointLight* light);
// Lights marked as in the grid now (placed and not removed).
extern int32_t lightsInGrid;
