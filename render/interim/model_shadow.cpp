// Interim: shadow draws only counted (see the header).
#include "render/interim/model_shadow.h"

int32_t modelShadowDraws = 0;
float shadowScale = 1.0f;
float lastShadowScale = 1.0f;

void drawModelShadow(const uint8_t*, const Matrix43*, AnimChannelStack*) {
    ++modelShadowDraws;
    lastShadowScale = shadowScale;
}
