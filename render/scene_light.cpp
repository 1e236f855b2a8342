#include "render/scene_light.h"

#include "camera/view.h"
#include "level/level_params.h"

#include <cmath>

SceneLight sceneLight = {};

namespace {

constexpr uint32_t kLevelNoDirectionalLight = 0x10;

Vec3 normalised(Vec3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return v;
    return {v.x / length, v.y / length, v.z / length};
}

Vec3 toCamera(const Vec3& d) {
    const auto& m = cameraMatrix.m;
    return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
            d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
            d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
}

} // namespace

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
    if (s.lightSet == 0 && (levelFlags & kLevelNoDirectionalLight))
        for (uint8_t& c : s.baseDirectional) c = 0;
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
    s.fillDirection = toCamera(normalised({-d.x, -d.y, d.z * 0.5f}));
}

void restoreSceneLightColours() {
    SceneLight& s = sceneLight;
    for (int i = 0; i < 4; ++i) {
        s.ambient[i] = s.litAmbient[i];
        s.directional[i] = s.litDirectional[i];
    }
    for (float& f : s.factors) f = 1.0f;
    if (s.lightSet > 9) s.lightSet -= 10;
}
