#pragma once
// Interim: model drawing until the model renderer lands. Draws only count themselves and
// remember the last call, so that object code can be checked; the draw parameters are the
// globals objects set before a draw and put back after it.
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

#include <cstdint>

struct AnimChannelStack;

struct ModelDrawParams {
    int32_t optionBits;
    int32_t tintOn;        // 1: the tint colour applies
    uint8_t tintColour[4]; // r, g, b, alpha
    float brightness;
    float scale;
};
extern ModelDrawParams modelDrawParams;

// The colour scale the next model draws with (r, g, b, a), and the renderer's default colour
// it goes back to.
struct ModelColourScale {
    int16_t r, g, b, a;
};
extern ModelColourScale modelColourScale;
extern uint8_t modelDefaultColour[4];
void resetModelColourScale();
// The defaults: no tint, brightness and scale 1.
void resetModelDrawParams();

struct ModelDrawRecord {
    int32_t draws;
    int32_t shadows;
    int32_t translucentDraws;
    int16_t translucentAmbient[4]; // the scene's ambient colour at the last translucent draw
    const uint8_t* model;
    const uint8_t* texture;
    Matrix43 transform;
    uint64_t partMask;
    ModelDrawParams params; // as they were at the last draw
    ModelColourScale colourScale;
    float shadowScale; // as it was at the last shadow draw
    float shadowPointFactor; // the model shadow's darkness at the last shadow draw
};
extern ModelDrawRecord modelDrawRecord;

void drawModel(const uint8_t* model, const uint8_t* texture, const Vec3* lightingPoint,
               const Matrix43* transform, AnimChannelStack* animation, uint64_t partMask);
// Alpha-blended (additive) and lit only by the scene's current ambient colour.
void drawModelTranslucent(const uint8_t* model, const uint8_t* texture, int32_t flags,
                          const Matrix43* transform);
// The size factor of the next shadows (1 by default); a draw that changes it puts 1 back.
extern float shadowScale;
// The darkness of the model shadows (0.25 by default; 0 casts none); a draw that changes it
// puts 0.25 back.
inline constexpr float kDefaultShadowPointFactor = 0.25f;
extern float shadowPointFactor;
void drawModelShadow(const uint8_t* model, const Matrix43* transform, AnimChannelStack* animation);
