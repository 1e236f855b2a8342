// Interim: point lights are only marked as placed.
#include "render/interim/point_light.h"

void setPointLightColour(PointLight* light, int16_t r, int16_t g, int16_t b, int16_t x) {
    const int16_t c[4] = {r, g, b, x};
    // Each component goes to both colour and colourCopy, so the two start equal.
    for (int i = 0; i < 4; ++i) light->colour[i] = light->colourCopy[i] = c[i];
}

void setPointLight(PointLight* light, int16_t r, int16_t g, int16_t b, int16_t x, float radius) {
    setPointLightColour(light, r, g, b, x);
    // Both radius pairs are kept equal; for example a radius of 10 stores 0.01 in both inverse
    // fields.
    light->radius = light->outerRadius = radius;
    light->inverseRadiusSq = light->inverseOuterRadiusSq = 1.0f / (radius * radius);
}

int32_t lightsInGrid = 0;

void placeLightInGrid(PointLight* light) {
    // Only the first placement counts, so placing again leaves lightsInGrid unchanged; removing an
    // unplaced light also leaves it unchanged.
    if (!light->inGrid) ++lightsInGrid;
    light->inGrid = 1;
}

void removeLight(PointLight* light) {
    if (light->inGrid) --lightsInGrid;
    light->inGrid = 0;
}
