// Interim: the glow sprite list is filled, never drawn.
#include "render/interim/glow_sprites.h"

GlowSprite glowSprites[kGlowSpriteCapacity];
int32_t glowSpriteCount = 0;

bool queueGlowSprite(const GlowSprite& sprite) {
    if (glowSpriteCount >= kGlowSpriteCapacity) return false;
    glowSprites[glowSpriteCount++] = sprite;
    return true;
}
