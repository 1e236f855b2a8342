/*
 * Turns a model the fix-up has kept into device draws. Each entry point first resolves the model's
 * kept bytes and buffer handles into a DrawableModel, and returns without drawing when that fails
 * or there is no device. It then sets the lighting registers, uploads skinning matrices per
 * palette slot, and issues indexed strips for the visible parts of up to two passes, each pass
 * with its own palette. drawLitModel is the shared path of drawModel and drawLoadingModel, while
 * the translucent, attached and halo draws set their own states. drawModel leaves its matrix and
 * pose holder in globals that drawAttachedModel reads, so an attached model must be drawn after
 * its host.
 */
#include "render/model_draw.h"

#include "anim/anim_pose.h"
#include "render/view.h"
#include "engine/lumps/lump_fixup.h"
#include "gfx/device.h"
#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"
#include "render/draw2d.h"
#include "render/image_binding.h"
#include "render/light_grid.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/scene_light.h"
#include "render/vif_model.h"

// drawModelHalo turns each layer into constants as red, green and blue / 128, alpha / 255 and
// width * 0.09. The first layer gives colour (0.078, 0.078, 0.531, 0.251) and width 87.3, the
// second width 43.92.
const HaloLayer defaultHaloLayers[2] = {{{10, 10, 68, 64}, 970.0f}, {{40, 40, 68, 72}, 488.0f}};
int32_t modelDrawFlags = 0;
int32_t modelClipRect[4] = {};
int32_t haloLayerCount = 0;
const HaloLayer* haloLayers = defaultHaloLayers;
Matrix44 lastModelMatrix = {};
AnimChannelStack* lastModelPoseHolder = nullptr;

namespace {

// Slot s owns four registers starting at 10 + 4s, so slot 43 ends at 185 and the halo constants
// start at 186.
constexpr int32_t kBoneRegisterBase = 10;
// Slots 44 and up would reach past register 185 into the halo and axis-scale constants (and
// past 192, which the device drops): only slots 0..43 are uploaded.
constexpr int kUploadedSlots = 44;
constexpr uint32_t kSourceAlpha = 0x302, kInverseSourceAlpha = 0x303, kOne = 1;
constexpr uint32_t kBlendAdd = 0x8006;
constexpr uint32_t kAllChannels = 0x01010101;

// A model the draw can use: its kept bytes, buffers and part boundaries.
struct DrawableModel {
    VifHeader view;
    VertexBufferHeader* vertices = nullptr;
    IndexBufferHeader* indices = nullptr;
    int parts = 0;
    uint8_t flags = 0;

    // Boundary i of the table B[0 .. 2n + 1].
    int32_t boundary(int i) const {
        return int32_t(KOT::loadU32LE(view.data + kVifBoundariesField + 4 * i));
    }
    int32_t boundaryCount() const { return 2 * parts + 2; }
    uint32_t stride() const { return flags & kVifHaloVertices ? kVifHaloVertexSize : kVifVertexSize; }
};

// False when the model is not one the fix-up has seen, its boundary table lies past the kept
// bytes or its index buffer does not resolve.
bool resolveModel(const uint8_t* model, DrawableModel& out) {
    if (!model) return false;
    out.view = modelView(model);
    if (!out.view) return false;
    out.parts = vifPartCount(out.view);
    // This size check must come before any boundary() call, because boundary reads view.data
    // directly.
    if (out.view.size < kVifBoundariesField + 4 * out.boundaryCount()) return false;
    out.indices = static_cast<IndexBufferHeader*>(
        resolveHandle(out.view.data + kVifIndexField, HandleKind::IndexBuffer));
    if (!out.indices) return false;
    out.vertices = static_cast<VertexBufferHeader*>(
        resolveHandle(out.view.data + kVifVertexField, HandleKind::VertexBuffer));
    out.flags = vifFlags(out.view);
    return true;
}

// A negative bone byte marks an unused slot, which uploadBonePalette skips.
int8_t paletteBone(const DrawableModel& m, int palette, int slot) {
    return int8_t(m.view.data[(palette ? kVifSecondPaletteField : kVifPaletteField) + slot]);
}

// Skinning registers 10 + 4s of the palette's used slots: the bone matrix (rotation rows
// scaled by 1/16) followed by the world-view-projection. The second palette uploads only the
// slots whose bone differs from the first palette's.
void uploadBonePalette(const DrawableModel& m, const PoseBuffer* pose, const Matrix44& wvp,
                       int palette) {
    for (int s = 0; s < kUploadedSlots; ++s) {
        const int bone = paletteBone(m, palette, s);
        if (bone < 0 || bone >= kVifPaletteSlots) continue;
        // The registers of such a slot still hold the first palette's matrix for the same bone, so
        // uploading it again would change nothing.
        if (palette == 1 && bone == paletteBone(m, 0, s)) continue;
        Matrix44 out;
        mulMatrix43by44Scaled(out, pose->bones[bone], wvp);
        setVertexShaderConstants(kBoneRegisterBase + 4 * s, out.m, 4);
    }
}

// Draws the runs of consecutive visible parts of the pass whose boundaries start at B[k]: one
// strip per run, hidden parts splitting it; bit n is cleared so that the end always flushes.
void drawPartRuns(const DrawableModel& m, int k, uint64_t mask) {
    // Trace with n = 3, mask 0b101 and B = [0, 10, 20, 30]. Part 1 is hidden, so 10 indices from 0
    // are drawn and r moves to 20. At i = 3 the cleared bit flushes the 10 indices from 20.
    const int n = m.parts;
    mask &= ~(uint64_t(1) << n);
    int32_t r = m.boundary(k);
    for (int i = 0; i <= n; ++i) {
        if (mask >> i & 1) continue;
        const int32_t end = m.boundary(k + i);
        if (end > r) drawIndexed(kPrimTriangleStrip, uint32_t(end - r), uint64_t(2) * uint32_t(r));
        if (i < n) r = m.boundary(k + i + 1);
    }
}

bool hasSecondPass(const DrawableModel& m) {
    // The second pass is drawn only when it holds more than two indices; for example, B[n+1] = 100
    // and B[2n+1] = 102 give no second pass.
    return m.boundary(2 * m.parts + 1) - m.boundary(m.parts + 1) - 2 > 0;
}

void bindBuffers(const DrawableModel& m) {
    writeStreamSource(m.vertices, m.stride());
    setIndices(m.indices);
}

void setDrawFlagStates(int32_t flags) {
    if (flags & kModelNoDepthWrite) writeRenderState(kRsDepthWrite, 0);
    if (flags & kModelNoColourWrite) writeRenderState(kRsColourWriteMask, 0);
    if (flags & kModelClip) {
        const int32_t rect[4] = {modelClipRect[0], modelClipRect[1] + 16, modelClipRect[2],
                                 modelClipRect[3] + 16};
        writeScissor(rect);
    }
    if (flags & kModelAdditive) {
        writeRenderState(kRsBlendSrc, kSourceAlpha);
        writeRenderState(kRsBlendDst, kOne);
        writeRenderState(kRsBlendEquation, kBlendAdd);
    }
}

// Undoes setDrawFlagStates for the same flags. The additive case returns blending to source alpha
// over inverse source alpha, the same states the halo and translucent draws leave behind.
void restoreDrawFlagStates(int32_t flags) {
    if (flags & kModelNoDepthWrite) writeRenderState(kRsDepthWrite, 1);
    if (flags & kModelNoColourWrite) writeRenderState(kRsColourWriteMask, kAllChannels);
    if (flags & kModelClip) resetClipRect();
    if (flags & kModelAdditive) {
        writeRenderState(kRsBlendSrc, kSourceAlpha);
        writeRenderState(kRsBlendDst, kInverseSourceAlpha);
        writeRenderState(kRsBlendEquation, kBlendAdd);
    }
}

// The shared body of drawModel and drawLoadingModel after the lighting: states, buffers,
// palettes, halo, textures, blending and both passes, then the restore.
void drawLitModel(const DrawableModel& m, const uint8_t* texture, const PoseBuffer* pose,
                  const Matrix44& wvp, uint64_t drawMask, bool loading) {
    // A loading draw never suppresses colour writes, whatever modelDrawFlags holds.
    const int32_t flags = loading ? modelDrawFlags & ~kModelNoColourWrite : modelDrawFlags;
    setDrawFlagStates(flags);
    bindBuffers(m);
    uploadBonePalette(m, pose, wvp, 0);
    // The halo draws with the buffers and first palette bound just above. It clears stage 0 and
    // resets the pixel shader, so the texture and the reflection shader must be set after it.
    if ((m.flags & kVifHaloVertices) && haloLayerCount > 0) drawModelHalo(m.view.data);
    if (texture) bindImageToStage(0, texture);
    const bool reflective = (m.flags & kVifEnvironmentMap) != 0;
    if (reflective) {
        bindImageToStage(1, environmentTexture);
        writePixelShader(pixelShaderRecord(reflectPixelShader));
    }
    writeVertexShader(skinShader);

    // Frozen-look models blend like alpha-blended ones, except in a loading draw.
    const uint8_t blendFlags = loading ? kVifAlphaBlended : kVifAlphaBlended | kVifFrozenDwarf;
    bool blended = false;
    if (m.flags & blendFlags) {
        writeRenderState(kRsBlendSrc, kSourceAlpha);
        writeRenderState(kRsBlendDst, kInverseSourceAlpha);
        writeRenderState(kRsBlendEquation, kBlendAdd);
        blended = true;
    } else if (flags & kModelAdditive) {
        blended = true;
    }
    if (blended) {
        writeRenderState(kRsBlendEnable, 1);
        // A frozen-look model keeps its depth writes unless drawn additively.
        const bool keepDepth =
            !loading && (m.flags & kVifFrozenDwarf) && !(flags & kModelAdditive);
        if (!keepDepth) writeRenderState(kRsDepthWrite, 0);
    } else {
        // Opaque draws test alpha against 64 while drawing and leave the reference at 1
        // afterwards.
        writeRenderState(kRsAlphaRef, 64);
    }

    drawPartRuns(m, 0, drawMask);
    if (hasSecondPass(m)) {
        // Palette 1 is uploaded only after the first pass is drawn, because it overwrites slot
        // registers the first pass used.
        uploadBonePalette(m, pose, wvp, 1);
        drawPartRuns(m, m.parts + 1, drawMask);
    }

    if (blended) {
        writeRenderState(kRsBlendEnable, 0);
        writeRenderState(kRsDepthWrite, 1);
    } else {
        writeRenderState(kRsAlphaRef, 1);
    }
    if (reflective) writePixelShader(pixelShaderRecord(normalPixelShader));
    restoreDrawFlagStates(flags);
}

} // namespace

// modelClipRect is left as it is; it is only read when kModelClip is set.
void resetModelDrawSettings() {
    modelDrawFlags = 0;
    haloLayerCount = 0;
    haloLayers = defaultHaloLayers;
}

void drawModel(const uint8_t* model, const uint8_t* texture, const Vec3* position,
               const Matrix43* transform, AnimChannelStack* poseHolder, uint64_t drawMask) {
    DrawableModel m;
    // With a null position, the model is lit at the transform's translation row.
    if (!gDevice || !transform || !resolveModel(model, m)) return;
    Matrix44 wvp;
    mulMatrix43by44(wvp, *transform, viewProjection);
    // These are saved before drawing so that drawAttachedModel can place a held item on this
    // model.
    lastModelMatrix = wvp;
    lastModelPoseHolder = poseHolder;
    lightModelAt(position ? *position : Vec3{transform->m[3][0], transform->m[3][1],
                                             transform->m[3][2]});
    drawLitModel(m, texture, getObjectPose(poseHolder), wvp, drawMask, false);
}

void drawModelHalo(const uint8_t* model) {
    DrawableModel m;
    if (!gDevice || !resolveModel(model, m) || !(m.flags & kVifHaloVertices)) return;
    writeStageTexture(0, nullptr);
    writeRenderState(kRsDepthWrite, 0);
    writeRenderState(kRsBlendEnable, 1);
    writeRenderState(kRsBlendSrc, kSourceAlpha);
    writeRenderState(kRsBlendDst, kOne);
    writeRenderState(kRsBlendEquation, kBlendAdd);
    writeVertexShader(haloShader);
    writePixelShader(pixelShaderRecord(notexturePixelShader));
    // Each layer redraws every part of the first pass with its own colour and width, written to
    // registers 186 and 187.
    for (int i = 0; i < haloLayerCount && haloLayers; ++i) {
        const HaloLayer& layer = haloLayers[i];
        const float halo[2][4] = {{layer.colour[0] / 128.0f, layer.colour[1] / 128.0f,
                                   layer.colour[2] / 128.0f, layer.colour[3] / 255.0f},
                                  {layer.width * 0.075f * 1.2f, 0.0f, 0.0f, 0.0f}};
        setVertexShaderConstants(186, halo, 2);
        drawPartRuns(m, 0, ~uint64_t(0));
    }
    // Leaves blending off, depth writes on and the normal pixel shader set, which are the states
    // drawLitModel expects after its halo call.
    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsDepthWrite, 1);
    writeRenderState(kRsBlendSrc, kSourceAlpha);
    writeRenderState(kRsBlendDst, kInverseSourceAlpha);
    writeRenderState(kRsBlendEquation, kBlendAdd);
    writePixelShader(pixelShaderRecord(normalPixelShader));
}

void drawModelTranslucent(const uint8_t* model, const uint8_t* texture, const Matrix43* transform,
                          AnimChannelStack* poseHolder) {
    DrawableModel m;
    if (!gDevice || !transform || !resolveModel(model, m)) return;
    Matrix44 wvp;
    mulMatrix43by44(wvp, *transform, viewProjection);
    const int16_t* a = sceneLight.ambient;
    // Registers 1-3 and 6-7 are zeroed and register 8 gets the scene ambient divided by 255, so
    // only the ambient colour lights the model; for example, an ambient of 128 gives 0.502.
    const float zeros[3][4] = {};
    setVertexShaderConstants(6, zeros, 2);
    setVertexShaderConstants(1, zeros, 3);
    const float ambient[4] = {a[0] / 255.0f, a[1] / 255.0f, a[2] / 255.0f, 1.0f};
    setVertexShaderConstants(8, ambient, 1);
    writeRenderState(kRsDepthWrite, 0);
    if (texture) bindImageToStage(0, texture);
    writeVertexShader(skinShader);
    writeRenderState(kRsBlendEnable, 1);
    writeRenderState(kRsBlendSrc, kSourceAlpha);
    writeRenderState(kRsBlendDst, kOne);
    writeRenderState(kRsBlendEquation, kBlendAdd);
    // A depth bias of 16 applies only to this draw and is reset to 0 at the end.
    writeRenderState(kRsDepthBias, 16);
    bindBuffers(m);
    const PoseBuffer* pose = getObjectPose(poseHolder);
    uploadBonePalette(m, pose, wvp, 0);
    drawPartRuns(m, 0, ~uint64_t(0));
    if (hasSecondPass(m)) {
        uploadBonePalette(m, pose, wvp, 1);
        drawPartRuns(m, m.parts + 1, ~uint64_t(0));
    }
    writeRenderState(kRsBlendSrc, kSourceAlpha);
    writeRenderState(kRsBlendDst, kInverseSourceAlpha);
    writeRenderState(kRsBlendEquation, kBlendAdd);
    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsDepthWrite, 1);
    writeRenderState(kRsDepthBias, 0);
}

void drawAttachedModel(const uint8_t* model, const uint8_t* texture, const uint8_t* hostModel) {
    DrawableModel m;
    if (!gDevice || !resolveModel(model, m)) return;
    const VifHeader host = modelView(hostModel);
    if (!host) return;
    // The held item names the host's attachment point it sits at (a shield the off hand).
    const VifHeader& held = m.view;
    // A held model whose kept bytes stop before the field uses attachment 0. The byte is read as
    // signed.
    const int32_t index = held.size > kVifAttachIndexField ? int8_t(held.data[kVifAttachIndexField]) : 0;
    Matrix43 placed;
    // Reads the pose holder and matrix that the last drawModel left, so the host must be the model
    // drawn just before.
    attachmentMatrix(host, lastModelPoseHolder, index, placed);
    Matrix44 slot0;
    mulMatrix43by44Scaled(slot0, placed, lastModelMatrix);
    // Only slot 0 is uploaded, with the attachment placement times the host's
    // world-view-projection. No draw flags, blending or lights are set here, so those of the
    // host's draw stay in effect.
    setVertexShaderConstants(kBoneRegisterBase, slot0.m, 4);
    bindBuffers(m);
    if ((m.flags & kVifHaloVertices) && haloLayerCount > 0) drawModelHalo(model);
    if (texture) bindImageToStage(0, texture);
    writeVertexShader(skinShader);
    drawPartRuns(m, 0, ~uint64_t(0));
}

void drawLoadingModel(const uint8_t* model, const uint8_t* texture, const Matrix44& matrix,
                      float brightness) {
    DrawableModel m;
    if (!gDevice || !resolveModel(model, m)) return;
    // Brightness scales two fixed values in register 4; a brightness of 10 gives 35/256 = 0.137
    // and 30/256 = 0.117.
    const float light[4] = {brightness * 0.1f * 35.0f / 256.0f, brightness * 0.1f * 30.0f / 256.0f,
                            0.0f, 0.0f};
    setVertexShaderConstants(4, light, 1);
    const float fixed[8][4] = {{-0.156f, 0, 0, 0}, {-1.96f, 0, 0, 0}, {0.36f, 0, 0, 0},
                               {},                 {},                {},
                               {},                 {0, 0, 0, 1}};
    // Registers 1-3 get the three fixed rows. Registers 6-8 get two zero rows and then (0, 0, 0,
    // 1), which sets the ambient register to black.
    setVertexShaderConstants(1, fixed[0], 3);
    setVertexShaderConstants(6, fixed[5], 3);
    // Drawn with the identity pose, using the given matrix directly as the world-view-projection.
    drawLitModel(m, texture, &identityPose, matrix, ~uint64_t(0), true);
}
