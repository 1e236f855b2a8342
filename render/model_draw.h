#pragma once
// Model drawing: a fixed-up model (render/vif_model.h) skinned by its pose, lit by the scene
// light and the nearest point lights (render/light_grid.h), textured, optionally with an
// environment reflection and an additive halo, drawn as indexed strips part by part. Callers
// tune a draw through the settings below, set before the call and reset after it.
//
// Model tints (a creature's hit flash, cold and poison looks, a missile's glow, a prop's
// highlight pulse) have no setting here: they write the scene light's current ambient colour
// (sceneLight.ambient, register 8 through lightModelAt) and restoreSceneLightColours undoes
// them. Drawing thread only.
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

#include <cstdint>

struct AnimChannelStack;

// modelDrawFlags bits.
enum ModelDrawFlag : int32_t {
    kModelNoDepthWrite = 0x1,
    kModelClip = 0x4,
    kModelNoColourWrite = 0x8,
    kModelAdditive = 0x10,
};

struct HaloLayer {
    uint8_t colour[4]; // red, green, blue, alpha
    float width;
};

extern int32_t modelDrawFlags;
// Left, top, right, bottom; top and bottom are used + 16.
extern int32_t modelClipRect[4];
extern int32_t haloLayerCount;
extern const HaloLayer* haloLayers;
// The two layers haloLayers points at in the reset state.
extern const HaloLayer defaultHaloLayers[2];
// Flags 0, no halo layers, haloLayers at the default table.
void resetModelDrawSettings();

// The world-view-projection and pose holder of the last drawModel, for drawAttachedModel.
extern Matrix44 lastModelMatrix;
extern AnimChannelStack* lastModelPoseHolder;

// Lights gathered at `position`; transform places the model (model space in 1/16 units);
// drawMask bit set = part drawn. Nothing is drawn when the model's index buffer does not
// resolve. A null texture leaves stage 0 as it was.
void drawModel(const uint8_t* model, const uint8_t* texture, const Vec3* position,
               const Matrix43* transform, AnimChannelStack* poseHolder, uint64_t drawMask);
// Additive, lit by the current ambient colour only; no halo, reflection or draw flags.
void drawModelTranslucent(const uint8_t* model, const uint8_t* texture, const Matrix43* transform,
                          AnimChannelStack* poseHolder);
// A rigid model at the host's attachment point; follows the host's drawModel in the frame.
void drawAttachedModel(const uint8_t* model, const uint8_t* texture, const uint8_t* hostModel);
// The loading-screen model at a world-view-projection, with fixed lights scaled by brightness.
void drawLoadingModel(const uint8_t* model, const uint8_t* texture, const Matrix44& matrix,
                      float brightness);
// The halo pass of a model with halo vertices (haloLayerCount layers).
void drawModelHalo(const uint8_t* model);
