#pragma once
// Where a model's point lands on the 640 x 480 layout: through the model's transform and the
// current view, for tests that measure a drawn figure against the texts and boxes around it.
#include "engine/math/matrix.h"
#include "render/view.h"

#include <array>

namespace testsupport {

inline std::array<float, 2> onLayout(const Matrix43& m, const std::array<float, 3>& p) {
    const Vec3 world{p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0],
                     p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1],
                     p[0] * m.m[0][2] + p[1] * m.m[1][2] + p[2] * m.m[2][2] + m.m[3][2]};
    float x = 0, y = 0, w = 0;
    transformByView(world, x, y, w);
    return {320.0f + x / w, 240.0f + y / w};
}

} // namespace testsupport
