/*
 * Implements the ramping light. The constructor sets the start colour and radius, places the light
 * in the grid and divides each change by the frame count to get a per-frame step. Each update adds
 * the steps and pushes the values to the light, and the object deletes itself once gameTick
 * reaches the end tick. The destructor removes the light.
 */
#include "props/light_effect.h"

#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"

#include <algorithm>
#include <cmath>

namespace {

// A light value truncated toward zero into the light's int16 colour.
int16_t lightValue(float v) {
    // NaN fails v == v and becomes 0. Other values are truncated toward zero and clamped, so
    // 40000.7 gives 32767 and -2.9 gives -2.
    if (!(v == v)) return 0;
    return int16_t(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

void setLight(PointLight& light, const float colour[4], float radius) {
    setPointLight(&light, lightValue(colour[0]), lightValue(colour[1]), lightValue(colour[2]),
                  lightValue(colour[3]), radius);
}

} // namespace

LightEffect::LightEffect(const Vec3* at, float r0, float g0, float b0, float x0, float r1, float g1,
                         float b1, float x1, float startRadius, float endRadius, float,
                         float seconds)
    : GameObject(at, nullptr, nullptr), colour{r0, g0, b0, x0}, radius(startRadius) {
    light.lightSet = 0;
    light.position = position;
    setLight(light, colour, radius);
    placeLightInGrid(&light);
    flags |= NotSolid | Hidden;
    // At least one frame; a day at most, which keeps the end tick in range.
    const float ticks = std::trunc(seconds * 60.0f);
    // For example, 0.5 s gives 30 frames, and 0.01 s truncates to 0 and becomes 1.
    const int32_t frames = ticks >= 1.0f ? int32_t(std::min(ticks, 5184000.0f)) : 1;
    endTick = gameTick + frames;
    const float end[4] = {r1, g1, b1, x1};
    for (int i = 0; i < 4; ++i)
        colourStep[i] = (end[i] - colour[i]) / float(frames);
    radiusStep = (endRadius - startRadius) / float(frames);
    scheduleEveryFrame(this);
}

LightEffect::~LightEffect() {
    removeLight(&light);
}

void LightEffect::update() {
    for (int i = 0; i < 4; ++i)
        colour[i] += colourStep[i];
    radius += radiusStep;
    setLight(light, colour, radius);
    if (gameTick >= endTick) delete this;
}
