/*
 * Keeps the global scene light in three colour layers. setSceneLight stores the base colours.
 * updateSceneLight turns them into lit colours using the world brightness. Tints and
 * scaleSceneLightColours change only the drawing colours, and restoreSceneLightColours copies the
 * lit colours back over them. transformSceneLight rotates the world direction, and a derived fill
 * direction, into camera space; it runs from a registered task and after every setSceneLight.
 */
#include "render/scene_light.h"

#include "render/view.h"
#include "engine/demon.h"
#include "gfx/device.h"
#include "level/level_params.h"
#include "render/frame.h"

#include <algorithm>
#include <cmath>

SceneLight sceneLight = {};

namespace {

constexpr uint32_t kLevelNoDirectionalLight = 0x10;

Vec3 normalised(Vec3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The !(length > 0) test catches both zero and NaN lengths, which return the vector unchanged
    // instead of dividing by them.
    if (!(length > 0.0f)) return v;
    return {v.x / length, v.y / length, v.z / length};
}

Vec3 toCamera(const Vec3& d) {
    const auto& m = cameraMatrix.m;
    // Multiplies a row vector by the matrix's upper-left 3x3, ignoring translation; (1, 0, 0) maps
    // to row 0, (m[0][0], m[0][1], m[0][2]).
    return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
            d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
            d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
}

// Clamped to the int16 range (NaN as 0) so that a wild factor cannot overflow the conversion.
int16_t toInt16(float v) {
    if (!(v == v)) return 0;
    return int16_t(std::clamp(v, -32768.0f, 32767.0f));
}

void transformSceneLightTask() { transformSceneLight(); }

} // namespace

void initSceneLight() {
    Vec3 direction{-1.0f, -1.0f, 1.0f};
    setSceneLight(&direction, 64, 70, 80, 32, 32, 32);
    addDemon(transformSceneLightTask, 3, "transformSceneLight");
}

void updateSceneLight() {
    SceneLight& s = sceneLight;
    // Runs first so the pass starts from untinted colours, and so a light set raised by 10 is
    // lowered before lightSet is tested below.
    restoreSceneLightColours();
    // Only light set 0 takes the world brightness; any other set uses factor 1, so its lit colours
    // equal its base colours.
    const float f = s.lightSet != 0 ? 1.0f : worldBrightness;
    auto lit = [f](uint8_t base) {
        const float v = float(base) * f;
        // Zero, negative or NaN products give 0; the rest truncate and cap at 255, so base 200 at
        // brightness 1.5 gives 300, stored as 255.
        if (!(v > 0.0f)) return uint8_t(0);
        return uint8_t(std::min(255, int(std::min(v, 255.0f))));
    };
    for (int i = 0; i < 4; ++i) {
        s.litDirectional[i] = lit(s.baseDirectional[i]);
        s.litAmbient[i] = lit(s.baseAmbient[i]);
    }
    // This second restore copies the newly lit colours into the drawing colours.
    restoreSceneLightColours();
    const auto& m = viewProjection.m;
    for (int j = 0; j < 3; ++j) {
        const float length = std::sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]);
        // An axis of length 2 gives 16 / 2 / 255, about 0.0314; a zero-length axis gives 0 instead
        // of infinity.
        s.axisScale[j] = length > 0.0f ? 16.0f / length / 255.0f : 0.0f;
    }
    const float axes[4] = {s.axisScale[0] * 120.0f, s.axisScale[1] * 120.0f,
                           s.axisScale[2] * 120.0f, 0.5f};
    setVertexShaderConstants(191, axes, 1);
    const float fixed[4] = {0.0f, 1.0f, 0.001f, 0.5f};
    setVertexShaderConstants(9, fixed, 1);
}

void scaleSceneLightColours(float fr, float fg, float fb) {
    SceneLight& s = sceneLight;
    const float factors[3] = {fr, fg, fb};
    for (int i = 0; i < 3; ++i) {
        s.factors[i] = factors[i];
        // This scales the current drawing colours, so calls without a restore compound: ambient 32
        // scaled by 0.5 twice gives 8. The fourth value is left unchanged.
        const float a = float(s.ambient[i]) * factors[i];
        const float d = float(s.directional[i]) * factors[i];
        s.ambient[i] = toInt16(a);
        s.directional[i] = toInt16(d);
    }
}

void tintSceneLight(int16_t r, int16_t g, int16_t b, int16_t fourth) {
    const int16_t c[4] = {r, g, b, fourth};
    // Overwrites all four drawing ambient values and leaves the factors and directional colours
    // alone.
    for (int i = 0; i < 4; ++i) sceneLight.ambient[i] = c[i];
}

void setSceneLight(Vec3* direction, uint8_t dr, uint8_t dg, uint8_t db, uint8_t ar, uint8_t ag,
                   uint8_t ab) {
    *direction = normalised(*direction);
    SceneLight& s = sceneLight;
    s.direction = *direction;
    const uint8_t directional[4] = {dr, dg, db, 0};
    const uint8_t ambient[4] = {ar, ag, ab, 0};
    for (int i = 0; i < 4; ++i) {
        s.baseDirectional[i] = directional[i];
        s.baseAmbient[i] = ambient[i];
    }
    // Only light set 0 obeys the level flag; any other set keeps its directional colour.
    if (s.lightSet == 0 && (levelFlags & kLevelNoDirectionalLight))
        for (uint8_t& c : s.baseDirectional) c = 0;
    // The lit colours start equal to the base colours; the next updateSceneLight applies the
    // brightness.
    for (int i = 0; i < 4; ++i) {
        s.litDirectional[i] = s.baseDirectional[i];
        s.litAmbient[i] = s.baseAmbient[i];
    }
    transformSceneLight();
    restoreSceneLightColours();
}

void transformSceneLight() {
    SceneLight& s = sceneLight;
    const Vec3& d = s.direction;
    s.cameraDirection = toCamera(d);
    // For direction (-0.577, -0.577, 0.577) the fill direction is (0.577, 0.577, 0.289) before
    // normalising.
    s.fillDirection = toCamera(normalised({-d.x, -d.y, d.z * 0.5f}));
}

void restoreSceneLightColours() {
    SceneLight& s = sceneLight;
    for (int i = 0; i < 4; ++i) {
        s.ambient[i] = s.litAmbient[i];
        s.directional[i] = s.litDirectional[i];
    }
    for (float& f : s.factors) f = 1.0f;
    // Undoes the +10 added while a world object draws; light sets 0 to 9 stay as they are.
    if (s.lightSet > 9) s.lightSet -= 10;
}
