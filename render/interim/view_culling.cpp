/*
 * Holds the six view planes and the camera eye. setViewPlane caches the signs of each normal's
 * components, so that cullBox can pick, for each plane, the box corner furthest along the normal
 * and the corner nearest to it.
 */
#include "render/interim/view_culling.h"

ViewPlane viewPlanes[6];
Vec3 cameraEye = {0, 0, 0};

void setViewPlane(int index, float nx, float ny, float nz, float d) {
    ViewPlane& p = viewPlanes[index];
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.d = d;
    p.positive[0] = nx > 0;
    p.positive[1] = ny > 0;
    p.positive[2] = nz > 0;
}

int cullBox(const CullBox& box, int mask) {
    for (int i = 0; i < 6; ++i) {
        // A set bit means the box is already known to lie wholly inside that plane, so the plane
        // is skipped.
        if (mask & (1 << i)) continue;
        const ViewPlane& p = viewPlanes[i];
        const float px = p.positive[0] ? box.maxX : box.minX;
        const float py = p.positive[1] ? box.maxY : box.minY;
        const float pz = p.positive[2] ? box.maxZ : box.minZ;
        if (p.nx * px + p.ny * py + p.nz * pz + p.d < 0) return 0;
        const float nx = p.positive[0] ? box.minX : box.maxX;
        const float ny = p.positive[1] ? box.minY : box.maxY;
        const float nz = p.positive[2] ? box.minZ : box.maxZ;
        // When even the corner least along the normal is inside, the whole box is inside and the
        // plane's bit is set.
        if (p.nx * nx + p.ny * ny + p.nz * nz + p.d >= 0) mask |= 1 << i;
    }
    return mask;
}
