/*
 * Holds two fixed-size per-frame lists, glow sprites and effect lines, that queue functions append
 * to and that the draw functions submit as immediate-mode quads and lines, then empty. Positions
 * are taken through viewProjection to screen space; glow sprites are also offset through
 * cameraMatrix for their depth bias. Drawing sets blending and depth-write off state for its batch
 * and restores blend off and depth write on afterwards. clearGlowSpritesAndLines drops both lists
 * without drawing.
 */
#include "render/glow_sprites.h"

#include "render/view.h"
#include "engine/math/angle16.h"
#include "render/image_binding.h"
#include "render/render_commands.h"
#include "render/renderer.h"

#include <cmath>

GlowSprite glowSprites[kGlowSpriteCapacity];
int32_t glowSpriteCount = 0;
EffectLine effectLines[kEffectLineCapacity];
int32_t effectLineCount = 0;

namespace {

constexpr float kDepthScale = 16776960.0f;

struct Clip {
    float x, y, z, w;
};

// Row-vector product: the point (x, y, z, 1) times the 4x4 matrix, m indexed [row][column].
Clip project(float x, float y, float z) {
    const auto& m = viewProjection.m;
    Clip c;
    float* out[4] = {&c.x, &c.y, &c.z, &c.w};
    for (int i = 0; i < 4; ++i) *out[i] = x * m[0][i] + y * m[1][i] + z * m[2][i] + m[3][i];
    return c;
}

// Only the destination factor depends on the flags: value 2 selects 1, all other sprites share the
// other factor.
void glowBlend(int16_t flags) {
    writeRenderState(kRsBlendSrc, 0x302);
    writeRenderState(kRsBlendDst, (flags & 2) ? 1 : 0x303);
    writeRenderState(kRsBlendEquation, 0x8006);
}

// One sprite of a group: nothing when its centre lies under 20 units in front after the bias
// or far off screen.
void drawGlowSprite(const GlowSprite& g, float us, float vs) {
    const auto& r = cameraMatrix.m;
    // The centre moves by depthBias along the third column of the camera rotation; w then adds the
    // bias back, so x and y divide by the unbiased distance while z uses the pulled one. A sprite
    // 100 units away with bias 30 projects at depth 70 but keeps the size and place of one at 100.
    const float px = g.x - r[0][2] * g.depthBias;
    const float py = g.y - r[1][2] * g.depthBias;
    const float pz = g.z - r[2][2] * g.depthBias;
    const Clip c = project(px, py, pz);
    const float w = c.w + g.depthBias;
    // Culled when nearer than 20, or more than 700 w sideways or 300 w vertically.
    if (w < 20.0f || std::fabs(c.x) > 700.0f * w || std::fabs(c.y) > 300.0f * w) return;
    writeVertexData(2, float(g.red) / 255.0f, float(g.green) / 255.0f, float(g.blue) / 255.0f,
                    float(g.alpha) / 255.0f);
    // A sprite of size 100 at distance 90 gives s = 1.
    const float s = g.size * 0.9f / w;
    const float cs = cosAngle16(g.angle) * s;
    const float sn = cosAngle16(Angle16(g.angle - 0x4000)) * s;
    const float x = c.x / w, y = c.y / w, z = c.z / c.w * kDepthScale;
    // Each corner is the previous one's offset turned a quarter; the u and v ranges stop at us and
    // vs, so only the image's share of the texture is sampled.
    const float corners[4][4] = {{0, 0, x - cs, y - sn},
                                 {us, 0, x + sn, y - cs},
                                 {us, vs, x + cs, y + sn},
                                 {0, vs, x - sn, y + cs}};
    for (const auto& v : corners) {
        writeVertexData(1, v[0], v[1], kFlatColourDoubled, 1.0f); // colour / 255, 0x80 full
        writeVertexData(0, v[2], v[3], z, 1.0f);
    }
}

} // namespace

bool queueGlowSprite(const GlowSprite& sprite) {
    if (glowSpriteCount >= kGlowSpriteCapacity) return false;
    glowSprites[glowSpriteCount++] = sprite;
    return true;
}

bool queueEffectLine(const EffectLine& line) {
    if (effectLineCount >= kEffectLineCapacity) return false;
    effectLines[effectLineCount++] = line;
    return true;
}

void drawGlowSprites() {
    if (glowSpriteCount == 0) return;
    writeRenderState(kRsBlendEnable, 1);
    writeRenderState(kRsDepthWrite, 0);
    writeVertexShader(flatShader);
    writePixelShader(pixelShaderRecord(normalPixelShader));
    // Each outer pass takes the first undrawn sprite and draws every later match of its texture
    // and flags, nulling their textures so later passes skip them. Textures A, B, A draw as one
    // group of entries 0 and 2, then entry 1.
    for (int32_t first = 0; first < glowSpriteCount; ++first) {
        if (!glowSprites[first].texture) continue;
        const uint8_t* texture = glowSprites[first].texture;
        const int16_t flags = glowSprites[first].flags;
        bindImageToStage(0, texture);
        float us, vs;
        imageUvScale(texture, us, vs);
        glowBlend(flags);
        writeBegin(kPrimQuads);
        for (int32_t i = first; i < glowSpriteCount; ++i) {
            GlowSprite& g = glowSprites[i];
            if (g.texture != texture || g.flags != flags) continue;
            g.texture = nullptr;
            drawGlowSprite(g, us, vs);
        }
        writeEnd();
    }
    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsDepthWrite, 1);
    // After drawing, every queued entry has a null texture, so the count must be reset here.
    glowSpriteCount = 0;
}

void drawEffectLines() {
    if (effectLineCount == 0) return;
    writeRenderState(kRsBlendEnable, 1);
    // Lines always use the blend that glow flag value 2 selects.
    writeRenderState(kRsBlendSrc, 0x302);
    writeRenderState(kRsBlendDst, 1);
    writeRenderState(kRsBlendEquation, 0x8006);
    writeRenderState(kRsDepthWrite, 0);
    writeVertexShader(flatShader);
    bindImageToStage(0, nullptr);
    writePixelShader(pixelShaderRecord(notexturePixelShader));
    writeBegin(kPrimLines);
    for (int32_t i = 0; i < effectLineCount; ++i) {
        const EffectLine& l = effectLines[i];
        const float ends[2][3] = {{l.x0, l.y0, l.z0}, {l.x1, l.y1, l.z1}};
        const uint8_t colours[2][4] = {{l.red0, l.green0, l.blue0, l.alpha0},
                                       {l.red1, l.green1, l.blue1, l.alpha1}};
        for (int e = 0; e < 2; ++e) {
            writeVertexData(2, float(colours[e][0]) / 255.0f, float(colours[e][1]) / 255.0f,
                            float(colours[e][2]) / 255.0f, float(colours[e][3]) / 128.0f);
            const Clip c = project(ends[e][0], ends[e][1], ends[e][2]);
            // Same projection and depth scale as the sprites, with no culling.
            writeVertexData(0, c.x / c.w, c.y / c.w, c.z / c.w * kDepthScale, 1.0f);
        }
    }
    writeEnd();
    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsDepthWrite, 1);
    // drawGlowSprites also binds the normal pixel shader, so both functions leave it bound.
    writePixelShader(pixelShaderRecord(normalPixelShader));
    effectLineCount = 0;
}

void clearGlowSpritesAndLines() {
    glowSpriteCount = 0;
    effectLineCount = 0;
}
