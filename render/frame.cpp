/*
 * Brackets each rendered frame: beginFrame eases the screen fade toward normal, clears to the
 * level's background colour, sets the screen-centre shader constant, draws strips above and below
 * the picture, sets worldBrightness and empties the draw list. endFrame draws the queued buckets,
 * loads a gamma ramp built from brightness, fade and black frames, and presents. The two share
 * lowBucketsPending: in a menu scene endFrame draws only buckets 6 to 8 and leaves 0 to 5 for the
 * next beginFrame, or for dropPendingBuckets to discard.
 */
#include "render/frame.h"

#include "engine/engine_state.h"
#include "play/play_state.h"
#include "play/front_end_state.h"
#include "play/live_options.h"
#include "gfx/device.h"
#include "level/level_params.h"
#include "play/shop_state.h"
#include "render/view.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/particles.h"
#include "render/render_commands.h"
#include "render/texture_hold.h"

#include <algorithm>
#include <cmath>

int32_t screenFade = 128;
int32_t blackFrames = 0;
float worldBrightness = 1.0f;
int32_t logicPassesPerFrame = 1;

namespace {

// Buckets 0-5 left undrawn by the last frame end (menu scene): the next begin draws them
// once, whatever the flags say by then, so no text copy is drawn or freed twice.
bool lowBucketsPending = false;

// The clip rectangle is reset on both sides, so the buckets neither inherit a clip nor leave one
// behind.
void drawBucketRange(int32_t first, int32_t last) {
    bucketDrawing = 1;
    resetClipRect();
    drawBuckets(first, last);
    bucketDrawing = 0;
    resetClipRect();
}

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

} // namespace

bool menuSceneActive() {
    return frontEndActive == 0 && (inventoryActive != 0 || fullScreenFlag != 0 || shopRunning != 0);
}

ClearColour clearColourFor() {
    // Eye height maps linearly between the two level greys: z -300 gives t 0.5, halfway; z at or
    // below -600 gives the low grey, at or above 0 the high one.
    const float t = clamp01((cameraEye.z + 600.0f) / 600.0f);
    const int32_t g = int32_t(float(levelBackgroundLow) +
                              t * float(levelBackgroundHigh - levelBackgroundLow));
    const uint8_t grey = uint8_t(std::clamp(g, 0, 255));
    ClearColour c{grey, grey, grey};
    // Later rules win.
    if (levelFlags & 0x80) c = {70, 70, 100};
    if (levelFlags & 0x2000000) c = {52, 59, 63};
    if (levelFlags & 0x400000) c = {123, 92, 60};
    if (levelFlags & 0x200) c = {39, 39, 39};
    if (levelFlags & 0x4000000) c = {33, 33, 20};
    // Black overrides every level colour while settling, during cut frames or under a loading
    // screen.
    if (settleFrames || cutBlackFrames || loadingScreenActive) c = {0, 0, 0};
    return c;
}

void buildGammaRamp(uint8_t out[768], float exponent, float fade) {
    for (int i = 0; i < 256; ++i) {
        // With exponent 1 and fade 1, i 128 gives 128.5 and truncates to 128; fade 0 makes every
        // entry 0.
        const float v = std::pow(float(i) / 255.0f, exponent) * 255.0f * fade + 0.5f;
        const int32_t t = int32_t(std::min(std::max(v, 0.0f), 255.0f));
        out[i] = out[256 + i] = out[512 + i] = uint8_t(t);
    }
}

void beginFrame() {
    lockParticleBuffer();
    // Values outside 120..136 move 8 per frame (200, 192, 184, ...); inside that band they snap to
    // 128.
    if (screenFade > 136)
        screenFade -= 8;
    else if (screenFade < 120)
        screenFade += 8;
    else
        screenFade = 128;

    const ClearColour c = clearColourFor();
    // The colour is packed as 0x00RRGGBB.
    clearTarget(0, nullptr, 0xF3, uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue, 1.0f);

    const float constant[4] = {float(virtualScreenWidth() / 2), 240.0f, 0.0f, 1.0f};
    setVertexShaderConstants(0, constant, 1);
    writeScissor(nullptr);
    drawRect2D(0, -16, 640, 0, 0x80000000u, 0);
    drawRect2D(0, 512, 640, 576, 0x80000000u, 0);
    resetClipRect();

    worldBrightness = 1.0f;
    // At eye z -180 the factor is 1 + 0.7 x 0.5 = 1.35; at z 0 and above it tops out at 1.7.
    if (levelFlags & 0x1) worldBrightness = 1.0f + 0.7f * clamp01((cameraEye.z + 360.0f) / 360.0f);
    resetClipRect();

    // Must come before resetDrawList, which would otherwise discard the buckets the menu frame
    // left.
    if (lowBucketsPending) drawBucketRange(0, 5);
    lowBucketsPending = false;
    resetDrawList();
}

void endFrame(uint32_t presentFlags) {
    const bool menu = menuSceneActive();
    drawBucketRange(menu ? 6 : 0, 8);
    lowBucketsPending = menu;

    // Once started the hold counts up to 10 and stays there; 0 stays 0.
    if (textureUploadHold > 0 && textureUploadHold < 10) ++textureUploadHold;
    ++frameCounter;

    // Brightness 0 gives exponent 2.4, 0.5 gives 1.44, 1 gives 0.48.
    const float exponent = (1.0f - 0.8f * brightness) * 2.0f * 1.2f;
    // The factor is screenFade / 128: 128 gives 1.0, 136 gives 1.0625.
    float fade = float(screenFade) * 0.0078125f;
    if (blackFrames) {
        --blackFrames;
        fade = 0.0f;
    }
    uint8_t ramp[768];
    buildGammaRamp(ramp, exponent, fade);
    writeGammaRamp(0, ramp);

    for (uint32_t stage = 0; stage < 4; ++stage) {
        writeStageImage(stage, nullptr, nullptr);
    }
    writeStreamSource(nullptr, 0);
    presentFrame(presentFlags);
    logicPassesPerFrame = 1;
}

void dropPendingBuckets() {
    if (!lowBucketsPending) return;
    lowBucketsPending = false;
    resetDrawList();
}

void blackOutScreen() {
    const uint8_t zeros[768] = {};
    writeGammaRamp(2, zeros);
}
