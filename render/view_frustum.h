#pragma once
// The view frustum and the wide frustum: six world-space planes each, rebuilt at every camera
// set-up, and the two plane-mask box tests the draw walks use. Masks start at 0x8000; bit i
// set means the box lies wholly inside plane i; 0x803F is wholly inside; 0 is outside.
#include "engine/math/vector.h"

#include <cstdint>

// min x, max x, min y, max y, min z, max z.
struct CullBox {
    float minX, maxX, minY, maxY, minZ, maxZ;
};

// A point p is inside when normal . p + d >= 0. From the normal's signs: the places in
// {minX, maxX, minY, maxY, minZ, maxZ} of the box corner farthest along the normal (the max
// of a component greater than 0) and of the one farthest against it.
struct ViewPlane {
    float nx, ny, nz, d;
    uint8_t farCorner[3] = {0, 2, 4}, nearCorner[3] = {1, 3, 5};
};

inline constexpr int kPlaneLeft = 0, kPlaneRight = 1, kPlaneBottom = 2, kPlaneTop = 3,
                     kPlaneFar = 4, kPlaneNear = 5;
inline constexpr int kMaskStart = 0x8000;
inline constexpr int kMaskInside = 0x803F;
inline constexpr float kNearDistance = 18.0f;
inline constexpr float kDefaultFarClip = 3000.0f;

// The view set of the last camera set-up, world-space (cullBox).
extern ViewPlane viewPlanes[6];

// Distance of the far plane from the eye: 3000 at start-up and at level teardown.
extern float farClipDistance;

// Rebuilds both camera-space plane sets, but only when the narrow flag (a cut scene outside
// "snowpeak" and "bthrone") or the aspect differs from the last rebuild: the angles are taken
// as fixed between such changes.
void setViewFrustum(float fov, float aspect, float fov2);
// setViewFrustum (52, window aspect, 80), then both world-space sets from cameraMatrix and
// cameraEye.
void updateViewFrustum();
// Forgets the camera-space planes so that the next setViewFrustum rebuilds (tests, restart).
void resetViewFrustum();

int cullBox(const CullBox& box, int mask);
int frustumInsideMask(const CullBox& box, int mask);

// Sets one plane of the view set directly from its normal and constant (tests and tools that
// stand in for a camera).
void setViewPlane(int index, float nx, float ny, float nz, float d);
