// Interim: model draws only recorded.
#include "render/interim/model_draw.h"

#include "render/scene_light.h"

// Same values resetModelDrawParams puts back.
ModelDrawParams modelDrawParams = {0, 0, {0, 0, 0, 0}, 1.0f, 1.0f};
ModelDrawRecord modelDrawRecord = {};
uint8_t modelDefaultColour[4] = {128, 128, 128, 128};
ModelColourScale modelColourScale = {128, 128, 128, 128};

// Copies the default colour into the scale, widening each byte to int16.
void resetModelColourScale() {
    const uint8_t* d = modelDefaultColour;
    modelColourScale = ModelColourScale{d[0], d[1], d[2], d[3]};
}

void resetModelDrawParams() { modelDrawParams = ModelDrawParams{0, 0, {0, 0, 0, 0}, 1.0f, 1.0f}; }

// The lighting point and animation are ignored; each call overwrites the last one's fields and
// adds to the count.
void drawModel(const uint8_t* model, const uint8_t* texture, const Vec3*,
               const Matrix43* transform, AnimChannelStack*, uint64_t partMask) {
    ModelDrawRecord& r = modelDrawRecord;
    ++r.draws;
    r.model = model;
    r.texture = texture;
    // A null transform leaves the previous transform in the record.
    if (transform) r.transform = *transform;
    r.partMask = partMask;
    r.params = modelDrawParams;
    r.colourScale = modelColourScale;
}

// Records only the shadow globals at the time of the call, not the model.
void drawModelShadow(const uint8_t*, const Matrix43*, AnimChannelStack*) {
    ++modelDrawRecord.shadows;
    modelDrawRecord.shadowScale = shadowScale;
    modelDrawRecord.shadowPointFactor = shadowPointFactor;
}

void drawModelTranslucent(const uint8_t* model, const uint8_t* texture, int32_t,
                          const Matrix43* transform) {
    ModelDrawRecord& r = modelDrawRecord;
    ++r.translucentDraws;
    r.model = model;
    r.texture = texture;
    if (transform) r.transform = *transform;
    // The ambient is copied at draw time, so later changes to the scene light do not alter the
    // record.
    for (int i = 0; i < 4; ++i) r.translucentAmbient[i] = sceneLight.ambient[i];
}

float shadowScale = 1.0f;
float shadowPointFactor = kDefaultShadowPointFactor;
