#pragma once
// Matrices use row vectors: a point is a row multiplied on the left, and A x B applies A
// first. Matrix43 is three rotation rows followed by a translation row.
#include "engine/math/angle16.h"
#include "engine/math/vector.h"

struct Matrix33 {
    float m[3][3];
};
struct Matrix43 {
    float m[4][3];
};
struct Matrix44 {
    float m[4][4];
};

Matrix44 identityMatrix44();

// out = A' x B, A' being A with the column (0, 0, 0, 1) appended.
void mulMatrix43by44(Matrix44& out, const Matrix43& a, const Matrix44& b);
// As mulMatrix43by44 with the three rotation rows of the result scaled by 1/16 (models
// stored in 1/16 units); the translation row is not scaled.
void mulMatrix43by44Scaled(Matrix44& out, const Matrix43& a, const Matrix44& b);
// out rotation = A rot x B rot; out translation = A trans x B rot + B trans.
void mulMatrix43(Matrix43& out, const Matrix43& a, const Matrix43& b);
// Rotates the rows about axis 0, 1 or 2; any other axis changes nothing.
void rotateMatrix33(Matrix33& m, int axis, Angle16 a);
// The same on the rotation rows of a transform.
void rotateMatrix33(Matrix43& m, int axis, Angle16 a);
// out = (v, 1) x M for x, y, z; returns w.
float transformPoint44(Vec3& out, const Matrix44& m, const Vec3& v);
// An object's transform from a position, two heading angles, a roll and a scale.
void buildTransform(Matrix43& out, const Vec3& position, Angle16 a, Angle16 b, Angle16 c,
                    float scale);
// Gauss-Jordan inverse with partial pivoting; a pivot of magnitude 0.0001 or less gives the
// identity.
void invertMatrix44(Matrix44& out, const Matrix44& in);

// The view matrix kept by the renderer (setCamera writes it).
extern Matrix44 currentViewMatrix;
// The inverse of currentViewMatrix.
void invertViewMatrix(Matrix44& out);
