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
// The defaults: no tint, brightness and scale 1.
void resetModelDrawParams();

struct ModelDrawRecord {
    int32_t draws;
    int32_t shadows;
    const uint8_t* model;
    const uint8_t* texture;
    Matrix43 transform;
    uint64_t partMask;
    ModelDrawParams params; // as they were at the last draw
};
extern ModelDrawRecord modelDrawRecord;

void drawModel(const uint8_t* model, const uint8_t* texture, const Vec3* lightingPoint,
               const Matrix43* transform, AnimChannelStack* animation, uint64_t partMask);
void drawModelShadow(const uint8_t* model, const Matrix43* transform, AnimChannelStack* animation);
