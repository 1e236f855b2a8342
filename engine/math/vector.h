#pragma once
// Single-precision 3-vectors of the game logic: plain values, no allocation.
#include <cstdint>

struct Vec3 {
    float x, y, z;
};

inline Vec3 makeVec3(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec3 vecAdd(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 vecSub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 vecScale(const Vec3& v, float s) { return Vec3{v.x * s, v.y * s, v.z * s}; }
inline Vec3& vecAddInPlace(Vec3& v, const Vec3& w) {
    v.x += w.x;
    v.y += w.y;
    v.z += w.z;
    return v;
}
inline Vec3& vecScaleInPlace(Vec3& v, float s) {
    v.x *= s;
    v.y *= s;
    v.z *= s;
    return v;
}
inline float vecDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float vecDistSq(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
float vecLength(const Vec3& v);
// Distance in the ground plane (x and y only).
float vecDist2D(const Vec3& a, const Vec3& b);
// Scales v to unit length and returns its old length. A zero vector is left as it is and
// gives 0 (no division by zero).
float vecNormalize(Vec3& v);

// Cubic Hermite blend of two values p0, p1 with tangents m0, m1 at t in [0, 1].
float hermite(float t, float p0, float p1, float m0, float m1);
