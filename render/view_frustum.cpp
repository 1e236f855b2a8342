#include "render/view_frustum.h"

#include "render/view.h"
#include "play/play_state.h"
#include "play/shop_state.h"
#include "port/window/platform_window.h"
#include "play/story_flags.h"

#include <cmath>
#include <cstring>

ViewPlane viewPlanes[6];
float farClipDistance = kDefaultFarClip;

namespace {

// The wide set of the last camera set-up, world-space (frustumInsideMask).
ViewPlane widePlanes[6];

struct CameraPlane {
    float x, y, z;
};

CameraPlane cameraView[6];
CameraPlane cameraWide[6];
int lastNarrow = -1; // differs from every flag value: the first call always rebuilds
float lastAspect = 0.0f;

void buildCameraPlanes(CameraPlane* out, float w, float h) {
    const float lw = std::sqrt(w * w + 1.0f), lh = std::sqrt(h * h + 1.0f);
    out[kPlaneLeft] = {1.0f / lw, 0.0f, w / lw};
    out[kPlaneRight] = {-1.0f / lw, 0.0f, w / lw};
    out[kPlaneBottom] = {0.0f, 1.0f / lh, h / lh};
    out[kPlaneTop] = {0.0f, -1.0f / lh, h / lh};
    out[kPlaneFar] = {0.0f, 0.0f, -1.0f};
    out[kPlaneNear] = {0.0f, 0.0f, 1.0f};
}

void fillPlane(ViewPlane& p, float nx, float ny, float nz, float d) {
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.d = d;
    const float n[3] = {nx, ny, nz};
    for (int a = 0; a < 3; ++a) {
        const int positive = n[a] > 0;
        p.farCorner[a] = uint8_t(2 * a + positive);
        p.nearCorner[a] = uint8_t(2 * a + 1 - positive);
    }
}

// World normal = n.x a + n.y b + n.z c with a, b, c the camera axes in world space (the
// columns of the rotation); the plane passes through the eye, far and near moved off it.
void toWorld(ViewPlane* out, const CameraPlane* in, const int* replace) {
    const Matrix43& m = cameraMatrix;
    const Vec3& e = cameraEye;
    for (int i = 0; i < 6; ++i) {
        CameraPlane n = in[i];
        if (replace && replace[i]) n = {i == kPlaneLeft ? 1.0f : -1.0f, 0.0f, 0.0f};
        const float nx = n.x * m.m[0][0] + n.y * m.m[0][1] + n.z * m.m[0][2];
        const float ny = n.x * m.m[1][0] + n.y * m.m[1][1] + n.z * m.m[1][2];
        const float nz = n.x * m.m[2][0] + n.y * m.m[2][1] + n.z * m.m[2][2];
        float d = -(nx * e.x + ny * e.y + nz * e.z);
        if (i == kPlaneFar) d += farClipDistance;
        if (i == kPlaneNear) d -= kNearDistance;
        fillPlane(out[i], nx, ny, nz, d);
    }
}

float windowAspect() {
    const PlatformWindow* w = PlatformWindow::s_pInstance;
    if (!w || w->windowHeight <= 0) return 640.0f / 480.0f;
    return float(w->windowWidth) / float(w->windowHeight);
}

// A box's bounds in the order the planes' corner places count them.
struct BoxBounds {
    float b[6];
    explicit BoxBounds(const CullBox& box)
        : b{box.minX, box.maxX, box.minY, box.maxY, box.minZ, box.maxZ} {}
};

// The plane's value at the box corner named by `corner` (farCorner or nearCorner): picked by
// place, without a branch.
float cornerValue(const ViewPlane& p, const BoxBounds& box, const uint8_t (&corner)[3]) {
    return p.nx * box.b[corner[0]] + p.ny * box.b[corner[1]] + p.nz * box.b[corner[2]] + p.d;
}

} // namespace

void setViewFrustum(float fov, float aspect, float fov2) {
    int narrow = cutScenePlaying;
    if (std::strcmp(currentLevelName, "snowpeak") == 0 ||
        std::strcmp(currentLevelName, "bthrone") == 0)
        narrow = 0;
    // A resized window changes the aspect: its side planes follow, or objects at the edges of
    // a widened view are culled.
    if (narrow == lastNarrow && aspect == lastAspect) return;
    lastNarrow = narrow;
    lastAspect = aspect;
    const float t = std::tan(fov * 0.017453292f * 0.5f);
    buildCameraPlanes(cameraView, t * aspect, narrow ? t * 0.75f : t);
    const float t2 = std::tan(fov2 * 0.017453292f * 0.5f);
    buildCameraPlanes(cameraWide, t2 * aspect, t2);
}

void updateViewFrustum() {
    setViewFrustum(52.0f, windowAspect(), 80.0f);
    int replace[6] = {};
    replace[kPlaneLeft] = viewMode == 1 || viewMode == 3;
    replace[kPlaneRight] = viewMode == 2 || viewMode == 3;
    toWorld(viewPlanes, cameraView, replace);
    toWorld(widePlanes, cameraWide, nullptr);
}

void resetViewFrustum() { lastNarrow = -1; }

int cullBox(const CullBox& box, int mask) {
    const BoxBounds b(box);
    for (int i = 0; i < 6; ++i) {
        if (mask & (1 << i)) continue;
        const ViewPlane& p = viewPlanes[i];
        if (cornerValue(p, b, p.farCorner) < 0) return 0;
        if (cornerValue(p, b, p.nearCorner) >= 0) mask |= 1 << i;
    }
    return mask;
}

int frustumInsideMask(const CullBox& box, int mask) {
    const BoxBounds b(box);
    for (int i = 0; i < 6; ++i) {
        if (mask & (1 << i)) continue;
        if (cornerValue(widePlanes[i], b, widePlanes[i].nearCorner) >= 0) mask |= 1 << i;
    }
    return mask;
}

void setViewPlane(int index, float nx, float ny, float nz, float d) {
    if (index < 0 || index >= 6) return;
    fillPlane(viewPlanes[index], nx, ny, nz, d);
}
