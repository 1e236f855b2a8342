#pragma once
// Interim: the model renderer's glow settings until the model renderer lands. The renderer
// reads them when it draws the next model; drawing code resets them after use.
#include <cstdint>

struct GlowLayer {
    uint8_t colour[4]; // r, g, b, a
    float size;
};

struct ModelGlowSettings {
    int32_t layerCount;       // 0 none, 2 two layers
    const GlowLayer* layers;
};

extern ModelGlowSettings modelGlowSettings;
