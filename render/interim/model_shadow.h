#pragma once
// Interim: model shadows until the shadow pass lands. A shadow draw only counts itself and
// keeps the size factor it was drawn with.
#include "engine/math/matrix.h"

#include <cstdint>

struct AnimChannelStack;

extern int32_t modelShadowDraws;
// The size factor of the next shadows (1 by default); a draw that changes it puts 1 back.
extern float shadowScale;
// shadowScale as it was at the last shadow draw.
extern float lastShadowScale;

void drawModelShadow(const uint8_t* model, const Matrix43* transform, AnimChannelStack* poseHolder);
