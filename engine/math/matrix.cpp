/*
 * Row-vector matrix helpers: products that write through a temporary so out may alias an input,
 * in-place axis rotations, point transforms, object transforms built from angles, and a
 * Gauss-Jordan inverse. currentViewMatrix starts as the identity, and invertViewMatrix reads it as
 * it stands.
 */
#include "engine/math/matrix.h"

#include <cmath>
#include <utility>

Matrix44 currentViewMatrix = identityMatrix44();

Matrix44 identityMatrix44() {
    Matrix44 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

void mulMatrix43by44(Matrix44& out, const Matrix43& a, const Matrix44& b) {
    Matrix44 r;
    for (int i = 0; i < 4; ++i) {
        // w is A's appended fourth column: it is 1 only on the translation row.
        float w = i == 3 ? 1.0f : 0.0f;
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        w * b.m[3][j];
    }
    out = r;
}

void mulMatrix43by44Scaled(Matrix44& out, const Matrix43& a, const Matrix44& b) {
    mulMatrix43by44(out, a, b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] *= 0.0625f;
}

void mulMatrix43(Matrix43& out, const Matrix43& a, const Matrix43& b) {
    Matrix43 r;
    // Only the translation row adds B's translation, as if A's fourth column were (0, 0, 0, 1).
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        (i == 3 ? b.m[3][j] : 0.0f);
    out = r;
}

namespace {
void rotateRows(float (*rows)[3], int axis, Angle16 a) {
    int p, q;
    float c = cosAngle16(a), s = sinAngle16(a);
    float sp, sq; // sign of s in row p' and row q'
    // Example: axis 2 at 0x4000 gives c = 0 and s = 1, so row 0 becomes row 1 and row 1 becomes
    // minus row 0.
    switch (axis) {
    case 0: p = 1, q = 2, sp = 1.0f, sq = -1.0f; break;
    case 1: p = 0, q = 2, sp = -1.0f, sq = 1.0f; break;
    case 2: p = 0, q = 1, sp = 1.0f, sq = -1.0f; break;
    default: return;
    }
    for (int k = 0; k < 3; ++k) {
        // Both old values are read first, so the second row is updated with the first row's value
        // from before its update.
        float rp = rows[p][k], rq = rows[q][k];
        rows[p][k] = rp * c + sp * (rq * s);
        rows[q][k] = rq * c + sq * (rp * s);
    }
}
} // namespace

void rotateMatrix33(Matrix33& m, int axis, Angle16 a) { rotateRows(m.m, axis, a); }
void rotateMatrix33(Matrix43& m, int axis, Angle16 a) { rotateRows(m.m, axis, a); }

float transformPoint44(Vec3& out, const Matrix44& m, const Vec3& v) {
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
    out = Vec3{r[0], r[1], r[2]};
    return r[3];
}

void buildTransform(Matrix43& out, const Vec3& position, Angle16 a, Angle16 b, Angle16 c,
                    float scale) {
    float sa = sinAngle16(a), ca = cosAngle16(a), sb = sinAngle16(b), cb = cosAngle16(b);
    // Example: a = b = 0 gives the rows (0, 1, 0), (-1, 0, 0) and (0, 0, 1) before the roll.
    out.m[0][0] = -sa * cb, out.m[0][1] = ca * cb, out.m[0][2] = -sb;
    out.m[1][0] = -ca, out.m[1][1] = -sa, out.m[1][2] = 0.0f;
    out.m[2][0] = -sa * sb, out.m[2][1] = ca * sb, out.m[2][2] = cb;
    // The roll mixes rows 1 and 2 after the heading rows are set; scale then multiplies the
    // rotation rows only.
    rotateMatrix33(out, 0, c);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] *= scale;
    out.m[3][0] = position.x, out.m[3][1] = position.y, out.m[3][2] = position.z;
}

void invertMatrix44(Matrix44& out, const Matrix44& in) {
    Matrix44 work = in;
    Matrix44 inv = identityMatrix44();
    for (int j = 0; j < 4; ++j) {
        int pivotRow = j;
        // Picks the largest magnitude at or below the diagonal in column j.
        for (int r = j + 1; r < 4; ++r)
            if (std::fabs(work.m[r][j]) > std::fabs(work.m[pivotRow][j])) pivotRow = r;
        float pivot = work.m[pivotRow][j];
        // A near-singular matrix gives the identity rather than an error, so a caller cannot tell
        // it apart from the true inverse of the identity.
        if (std::fabs(pivot) <= 0.0001f) {
            out = identityMatrix44();
            return;
        }
        if (pivotRow != j) {
            std::swap(work.m[pivotRow], work.m[j]);
            std::swap(inv.m[pivotRow], inv.m[j]);
        }
        for (int k = 0; k < 4; ++k) {
            work.m[j][k] /= pivot;
            inv.m[j][k] /= pivot;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == j) continue;
            float f = work.m[r][j];
            for (int k = 0; k < 4; ++k) {
                work.m[r][k] -= f * work.m[j][k];
                inv.m[r][k] -= f * inv.m[j][k];
            }
        }
    }
    out = inv;
}

void invertViewMatrix(Matrix44& out) { invertMatrix44(out, currentViewMatrix); }
