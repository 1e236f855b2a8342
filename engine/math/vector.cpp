/*
 * Vector length, planar distance, normalisation and cubic Hermite interpolation.
 */
#include "engine/math/vector.h"

#include <cmath>

float vecLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Ignores z: this is the distance in the x-y plane.
float vecDist2D(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float vecNormalize(Vec3& v) {
    float length = vecLength(v);
    if (length == 0.0f) return 0.0f;
    float inverse = 1.0f / length;
    v.x *= inverse;
    v.y *= inverse;
    v.z *= inverse;
    return length;
}

// Returns p0 at t = 0 and p1 at t = 1, with m0 and m1 as the slopes at those ends.
float hermite(float t, float p0, float p1, float m0, float m1) {
    float t2 = t * t;
    float t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * p0 + (3.0f * t2 - 2.0f * t3) * p1 +
           (t3 - 2.0f * t2 + t) * m0 + (t3 - t2) * m1;
}
