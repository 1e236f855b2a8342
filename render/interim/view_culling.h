#pragma once
// Interim: the view set's box test and the camera eye until the renderer's camera lands. The
// six world-space planes are filled by whoever sets the view (tests set them directly).
#include "engine/math/vector.h"

#include <cstdint>

// min x, max x, min y, max y, min z, max z.
struct CullBox {
    float minX, maxX, minY, maxY, minZ, maxZ;
};

// A point p is inside when normal . p + d >= 0; the sign bytes pick a box's corners.
struct ViewPlane {
    float nx, ny, nz, d;
    uint8_t positive[3];  // 1 when the normal's component is greater than 0
};

extern ViewPlane viewPlanes[6];
// The eye position of the last camera set-up.
extern Vec3 cameraEye;

// Sets a plane from its normal and constant and fills its sign bytes.
void setViewPlane(int index, float nx, float ny, float nz, float d);
// 0 when the box lies wholly outside a plane whose bit is clear in the mask; otherwise the
// mask with the bit of every plane the box lies wholly inside (0x803F: inside all six).
int cullBox(const CullBox& box, int mask);
