#pragma once
// Interim: the per-frame glow sprite list (halos and glints) until the particle renderer
// lands: game code appends, nothing draws or empties it yet.
#include <cstdint>

struct GlowSprite {
    float x, y, z;
    float size;        // centre to corner, world units
    float depthBias;   // pulled this far toward the camera
    uint8_t red, green, blue, alpha;
    const uint8_t* texture; // a lump image; null never draws
    int16_t angle;     // Angle16
    int16_t flags;     // 2: additive blending
};

inline constexpr int kGlowSpriteCapacity = 128;
extern GlowSprite glowSprites[kGlowSpriteCapacity];
extern int32_t glowSpriteCount;

// Appends the sprite; false (nothing added) when the list is full.
bool queueGlowSprite(const GlowSprite& sprite);
