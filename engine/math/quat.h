#pragma once
// Rotation quaternions.

struct Quat {
    float x, y, z, w;
};

// Hamilton product a (x) b.
void quatMultiply(Quat& out, const Quat& a, const Quat& b);
// Scales q to unit length and returns its old length; a zero quaternion is left as it is
// and gives 0.
float quatNormalize(Quat& q);
// m holds nine floats in row order, m[r * 3 + c].
void quatFromMatrix33(Quat& out, const float m[9]);
