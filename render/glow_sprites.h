#pragma once
// Two per-frame lists of immediate effect geometry that any code appends to and the particle
// draw empties: glow sprites (camera-facing textured quads with a rotation, for halos and
// glints) and effect lines (coloured segments in world space).
#include <cstdint>

struct GlowSprite {
    float x, y, z;
    float size;        // centre to each corner, world units, before the 0.9 factor
    float depthBias;   // pulled this far toward the camera
    uint8_t red, green, blue, alpha; // each / 255
    const uint8_t* texture; // a lump image; null marks an entry already drawn
    int16_t angle;     // Angle16
    int16_t flags;     // bit 1 (value 2): additive blending, else alpha blending
};

struct EffectLine {
    float x0, y0, z0;
    float x1, y1, z1;
    uint8_t red0, green0, blue0, alpha0; // red, green, blue / 255, alpha / 128
    uint8_t red1, green1, blue1, alpha1;
};

inline constexpr int kGlowSpriteCapacity = 128;
inline constexpr int kEffectLineCapacity = 128;
extern GlowSprite glowSprites[kGlowSpriteCapacity];
extern int32_t glowSpriteCount;
extern EffectLine effectLines[kEffectLineCapacity];
extern int32_t effectLineCount;

// Append one entry; false (nothing added) when the list holds 128.
bool queueGlowSprite(const GlowSprite& sprite);
bool queueEffectLine(const EffectLine& line);

// Drawn by renderParticles, then emptied: glow sprites grouped by texture and flags in the
// order of their first entries, keeping the screen position and size of their centres while
// their depth is pulled toward the camera; effect lines as one line list.
void drawGlowSprites();
void drawEffectLines();
// Both counts to 0.
void clearGlowSpritesAndLines();
