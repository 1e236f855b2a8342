// Interim: model draws only recorded.
#include "render/interim/model_draw.h"

ModelDrawParams modelDrawParams = {0, 0, {0, 0, 0, 0}, 1.0f, 1.0f};
ModelDrawRecord modelDrawRecord = {};

void resetModelDrawParams() { modelDrawParams = ModelDrawParams{0, 0, {0, 0, 0, 0}, 1.0f, 1.0f}; }

void drawModel(const uint8_t* model, const uint8_t* texture, const Vec3*,
               const Matrix43* transform, AnimChannelStack*, uint64_t partMask) {
    ModelDrawRecord& r = modelDrawRecord;
    ++r.draws;
    r.model = model;
    r.texture = texture;
    if (transform) r.transform = *transform;
    r.partMask = partMask;
    r.params = modelDrawParams;
}

void drawModelShadow(const uint8_t*, const Matrix43*, AnimChannelStack*) {
    ++modelDrawRecord.shadows;
}
