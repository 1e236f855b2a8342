/*
 * Draws a model's shadow in two passes. First the body's points are added as point sprites into
 * one 128-wide tile per casting direction of the shared shadow texture. Then a ground quad per
 * direction samples its tile and subtracts it from the picture. groundHeight sets the ground
 * level, and the two upload helpers fill the vertex shader registers for the first pass.
 * initShadowTexture must have succeeded first, or drawModelShadow returns at once.
 */
#include "render/model_shadow.h"

#include "anim/anim_pose.h"
#include "render/view.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "render/draw2d.h"
#include "render/image_binding.h"
#include "render/light_grid.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/vif_model.h"
#include "world/collision_queries.h"
#include "world/world_block.h"

#include <algorithm>
#include <bit>

float shadowScale = 1.0f;
float shadowDarkness = kDefaultShadowDarkness;
TextureHeader* shadowTexture = nullptr;

namespace {

constexpr uint32_t kOne = 1, kBlendAdd = 0x8006, kBlendReverseSubtract = 0x800B;
constexpr uint32_t kRsPointSprite = 118, kRsPointScale = 119;
constexpr int32_t kBoneRegisterBase = 10;
// As in model drawing: slots 44 and up would overwrite the halo and axis-scale registers.
constexpr int kUploadedSlots = 44;
constexpr int kDirections = 4;

LumpEntryRef blobImage = {-1, "fx.lmp", "shadowblob.tex", nullptr};

// The ground under the object: the second lowest of five floor probes (one probe over a drop
// must not pull the shadow down), never above the object.
float groundHeight(const Vec3& p) {
    // Probes at the centre and four diagonal points 36 units out. After sorting, heights[1] is the
    // second lowest. For example {-500, 0, 0, 2, 0} sorts to {-500, 0, 0, 0, 2} and gives 0, so a
    // single probe over a drop is ignored.
    static constexpr float kOffsets[5][2] = {{0, 0}, {-36, -36}, {-36, 36}, {36, -36}, {36, 36}};
    float heights[5];
    for (int i = 0; i < 5; ++i) {
        const Vec3 q{p.x + kOffsets[i][0], p.y + kOffsets[i][1], p.z};
        heights[i] = findHighestFloor(&q, 5.0f);
    }
    std::sort(heights, heights + 5);
    return std::min(p.z, heights[1]);
}

// Registers 10 + 4s: the bone matrix of palette slot s (1/16 scale, no projection). The
// second palette uploads only the slots whose bone differs from the first palette's.
void uploadShadowPalette(const VifHeader& m, const PoseBuffer* pose, int palette) {
    static const Matrix44 identity = identityMatrix44();
    for (int s = 0; s < kUploadedSlots; ++s) {
        // Palette entries are signed bytes; a negative or out-of-range bone marks an unused slot,
        // which is skipped.
        const int bone = int8_t(m.data[kVifPaletteField + s]);
        const int second = int8_t(m.data[kVifSecondPaletteField + s]);
        const int used = palette ? second : bone;
        if (used < 0 || used >= kVifPaletteSlots) continue;
        // Slots whose bone matches the first palette keep the matrices already uploaded for the
        // first draw.
        if (palette == 1 && second == bone) continue;
        Matrix44 out;
        mulMatrix43by44Scaled(out, pose->bones[used], identity);
        setVertexShaderConstants(kBoneRegisterBase + 4 * s, out.m, 4);
    }
}

// Registers 1-4: the body flattened onto the ground, sheared away from the light by a third
// of its height times the direction, centred in tile k.
void uploadTileMatrix(const Matrix43& t, const int8_t* light, int k) {
    // A larger shadowScale shrinks the body inside the tile so it still fits: shadowScale 2 gives
    // S = 0.75.
    const float S = 1.5f / shadowScale;
    // Light components are signed bytes where 128 means 1. For example light[0] = 64 gives dx =
    // 0.5 / 3 ≈ 0.167 per unit of height.
    const float dx = float(light[0]) / 128.0f / 3.0f, dy = float(light[1]) / 128.0f / 3.0f;
    // The last row moves the body to the centre of tile k: x = 64 + 128k (tile 2 → 320), y = 64 in
    // the 128-high texture.
    const float rows[4][4] = {{S * t.m[0][0], S * t.m[0][1], 0, 0},
                              {S * t.m[1][0], S * t.m[1][1], 0, 0},
                              {S * (t.m[2][0] - dx), S * (t.m[2][1] - dy), 0, 0},
                              {64.0f + 128.0f * float(k), 64.0f, 400.0f, 1.0f}};
    setVertexShaderConstants(1, rows, 4);
}

} // namespace

void resetShadowSettings() {
    shadowScale = 1.0f;
    shadowDarkness = kDefaultShadowDarkness;
}

bool initShadowTexture() {
    if (!gDevice) return false;
    if (!shadowTexture)
        shadowTexture = createTexture(kShadowTextureWidth, kShadowTextureHeight, 0, 1,
                                      kUsageColourTarget, 6);
    return shadowTexture != nullptr;
}

void releaseShadowTexture() {
    if (shadowTexture && gDevice) releaseResource(&shadowTexture->resource);
    shadowTexture = nullptr;
}

void drawModelShadow(const uint8_t* model, const Matrix43* transform, AnimChannelStack* poseHolder,
                     bool singleShadow) {
    if (!gDevice || !transform || !shadowTexture) return;
    const VifHeader view = modelView(model);
    // Both palettes are read from the header, so it must reach past the second one.
    if (!view || view.size < kVifSecondPaletteField + kVifPaletteSlots) return;
    int32_t first = 0, second = 0;
    VertexBufferHeader* points = modelPointBuffer(view, &first, &second);
    TextureHeader* surface = textureSurface(shadowTexture);
    if (!points || first + second <= 0 || !surface) return;

    const Matrix43& t = *transform;
    const Vec3 position{t.m[3][0], t.m[3][1], t.m[3][2]};
    // With singleShadow, or with no world loaded, the shadow lies at the object's own height.
    const float g = !singleShadow && currentWorld ? groundHeight(position) : position.z;
    const PoseBuffer* pose = getObjectPose(poseHolder);
    int8_t lights[12];
    shadowLightsAt(position, lights);
    // Without singleShadow the threshold stays 1, so any direction with a positive strength casts.
    // With it, the threshold is the largest strength: strengths 3, 40, 40, 10 let both 40s cast.
    int threshold = 1;
    if (singleShadow)
        for (int k = 0; k < kDirections; ++k) threshold = std::max<int>(threshold, lights[3 * k + 2]);
    auto casts = [&](int k) { return lights[3 * k + 2] >= threshold; };

    // The tiles: every direction's flattened body into its quarter of the shadow texture.
    TextureHeader *colour = nullptr, *depth = nullptr;
    getRenderTargets(&colour, &depth);
    if (colour) addReference(&colour->resource);
    if (depth) addReference(&depth->resource);
    setRenderTarget(surface, nullptr);
    writeVertexShader(shadowShader);
    writePixelShader(pixelShaderRecord(pointPixelShader));
    bindImageToStage(3, resolveLumpEntryRef(blobImage));
    writeVertexData(2, 0.5f, 0.5f, 0.5f, 1.0f);
    writeRenderState(kRsBlendEnable, 1);
    writeRenderState(kRsBlendSrc, kOne);
    writeRenderState(kRsBlendDst, kOne);
    writeRenderState(kRsBlendEquation, kBlendAdd);
    writeRenderState(kRsPointSprite, 1);
    writeRenderState(kRsPointScale, 1);
    // Additive blending accumulates the sprites, so the tiles are cleared before any direction is
    // drawn.
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    writeStreamSource(points, kVifPointSize);
    uploadShadowPalette(view, pose, 0);
    const float size[4] = {0.4f / shadowScale, 0, 0, 0};
    setVertexShaderConstants(5, size, 1);
    for (int k = 0; k < kDirections; ++k) {
        if (!casts(k)) continue;
        uploadTileMatrix(t, lights + 3 * k, k);
        drawArrays(1, 0, uint32_t(first));
    }
    if (second > 0) {
        uploadShadowPalette(view, pose, 1);
        for (int k = 0; k < kDirections; ++k) {
            if (!casts(k)) continue;
            uploadTileMatrix(t, lights + 3 * k, k);
            // The second point run starts right after the first `first` points and uses the second
            // palette.
            drawArrays(1, uint32_t(first), uint32_t(second));
        }
    }
    setRenderTarget(colour, depth);
    if (colour) releaseResource(&colour->resource);
    if (depth) releaseResource(&depth->resource);
    resetClipRect();
    writeRenderState(kRsPointSprite, 0);

    // The ground quads: each tile subtracted from the picture under the object, pushed away
    // from its light in proportion to the height above the ground.
    writeVertexShader(normalShader);
    writePixelShader(pixelShaderRecord(normalPixelShader));
    setTexture(0, shadowTexture);
    writeRenderState(kRsBlendEnable, 1);
    writeRenderState(kRsBlendSrc, kOne);
    writeRenderState(kRsBlendDst, kOne);
    writeRenderState(kRsBlendEquation, kBlendReverseSubtract);
    writeRenderState(kRsDepthWrite, 0);
    writeRenderState(kRsOffsetUnits, std::bit_cast<uint32_t>(-2000.0f));
    writeRenderState(kRsOffsetFill, 1);
    const float a = shadowScale * 42.0f;
    const Matrix44& vp = viewProjectionCopy;
    for (int k = 0; k < kDirections; ++k) {
        if (!casts(k)) continue;
        const int8_t* light = lights + 3 * k;
        // Example: an object 90 units above the ground gives a lift of 30, and light[0] = 64 then
        // moves the centre 15 units in x.
        const float lift = (position.z - g) / 3.0f;
        const float cx = position.x - float(light[0]) / 128.0f * lift;
        const float cy = position.y - float(light[1]) / 128.0f * lift;
        Matrix44 m = vp;
        // Folds the translation (cx, cy) into the view-projection, so the corners below are
        // offsets from the shadow's centre.
        for (int j = 0; j < 4; ++j) m.m[3][j] = cx * vp.m[0][j] + cy * vp.m[1][j] + vp.m[3][j];
        setVertexShaderConstants(97, m.m, 4);
        // Example: strength 128 with darkness 0.25 subtracts 0.125 of the tile's value.
        const float v = float(light[2]) * shadowDarkness / 256.0f;
        // u0 selects tile k's quarter of the texture width.
        const float u0 = 0.25f * float(k);
        writeBegin(kPrimQuads);
        writeVertexData(2, v, v, v, 0.5f);
        const float corners[4][4] = {
            {u0, 1, -a, -a}, {u0 + 0.25f, 1, a, -a}, {u0 + 0.25f, 0, a, a}, {u0, 0, -a, a}};
        for (const auto& c : corners) {
            writeVertexData(1, c[0], c[1], 0.0f, 1.0f);
            writeVertexData(0, c[2], c[3], g, 1.0f);
        }
        writeEnd();
    }
    writeRenderState(kRsOffsetFill, 0);
    writeRenderState(kRsDepthWrite, 1);
    writeRenderState(kRsBlendEnable, 0);
}
