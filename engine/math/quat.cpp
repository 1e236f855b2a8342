/*
 * Quaternion product, normalisation and conversion from a rotation matrix.
 */
#include "engine/math/quat.h"

#include <cmath>

void quatMultiply(Quat& out, const Quat& a, const Quat& b) {
    // Built in r so out may alias a or b.
    Quat r;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    r.z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    out = r;
}

float quatNormalize(Quat& q) {
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 0.0f) return 0.0f;
    float inverse = 1.0f / length;
    q.x *= inverse;
    q.y *= inverse;
    q.z *= inverse;
    q.w *= inverse;
    return length;
}

void quatFromMatrix33(Quat& out, const float m[9]) {
    auto at = [m](int r, int c) { return m[r * 3 + c]; };
    float trace = m[0] + m[4] + m[8];
    // Example: the identity has trace 3 and s = 2, giving w = 1 and x = y = z = 0.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        float k = 0.5f / s;
        out.w = s / 2.0f;
        out.x = (m[5] - m[7]) * k;
        out.y = (m[6] - m[2]) * k;
        out.z = (m[1] - m[3]) * k;
        return;
    }
    // With a trace of 0 or less, the largest diagonal element i leads, and j and k follow
    // cyclically.
    int i = m[4] > m[0] ? 1 : 0;
    if (m[8] > at(i, i)) i = 2;
    int j = (i + 1) % 3, k = (j + 1) % 3;
    float q[3];
    float s = std::sqrt(at(i, i) - (at(j, j) + at(k, k)) + 1.0f);
    q[i] = s / 2.0f;
    // Example: diag(-1, -1, 1) picks i = 2 and s = 2, giving x = y = w = 0 and z = 1; a zero s
    // leaves the other parts at 0 instead of dividing by it.
    if (s != 0.0f) {
        float u = 0.5f / s;
        out.w = (at(j, k) - at(k, j)) * u;
        q[j] = (at(i, j) + at(j, i)) * u;
        q[k] = (at(i, k) + at(k, i)) * u;
    } else {
        out.w = 0.0f;
        q[j] = 0.0f;
        q[k] = 0.0f;
    }
    out.x = q[0];
    out.y = q[1];
    out.z = q[2];
}
