/*
 * Tests the engine's math routines against hand-worked values. Covered are 16-bit angles and their
 * trig and float conversions, the seeded game random generator and what draws from it (unit-sphere
 * points, the noise table), vector and quaternion normalization, Hermite curves, and matrix
 * inversion, products and rotations. Several tests write the shared globals gameSeed and
 * currentViewMatrix. Each of those tests sets the global before use, and the view matrix is put
 * back to identity afterwards.
 */
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "engine/math/noise.h"
#include "engine/math/quat.h"
#include "engine/math/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A turn is 65536 units, so 0x4000 is a quarter turn, and the cosine there is a tiny nonzero value
// below 2e-7 rather than exact zero.
TEST(Angle16, EdgeValues) {
    EXPECT_EQ(cosAngle16(0), 1.0f);
    EXPECT_EQ(cosAngle16(static_cast<Angle16>(0x8000)), -1.0f);
    EXPECT_EQ(sinAngle16(0x4000), 1.0f);
    EXPECT_EQ(sinAngle16(static_cast<Angle16>(0xC000)), -1.0f);
    float nearZero = cosAngle16(0x4000);
    EXPECT_NE(nearZero, 0.0f);
    EXPECT_LT(std::fabs(nearZero), 2e-7f);
}

TEST(Angle16, CosineIsEvenExactly) {
    // 0x4000 and 0xC000 fold differently and give +-1.2e-7; every other angle is exact.
    for (int a = 0; a < 0x10000; a += 7) {
        if ((a & 0xFFFF) == 0x4000 || (a & 0xFFFF) == 0xC000) continue;
        Angle16 angle = static_cast<Angle16>(a);
        Angle16 negated = static_cast<Angle16>(-a);
        ASSERT_EQ(cosAngle16(angle), cosAngle16(negated)) << a;
    }
}

// A step of 97 samples 676 angles spread across the whole turn.
TEST(Angle16, CloseToTheLibraryCosine) {
    for (int a = 0; a < 0x10000; a += 97) {
        double radians = a * (2.0 * M_PI / 65536.0);
        EXPECT_NEAR(cosAngle16(static_cast<Angle16>(a)), std::cos(radians), 2e-5) << a;
        EXPECT_NEAR(sinAngle16(static_cast<Angle16>(a)), std::sin(radians), 2e-5) << a;
    }
}

// y comes first, and the result is an int in 65536-per-turn units. A half turn comes out as +32768
// and only wraps to -32768 once cast to Angle16.
TEST(Angle16, Atan2) {
    EXPECT_EQ(atan2Angle16(1.0f, 0.0f), 16384);
    EXPECT_EQ(atan2Angle16(0.0f, -1.0f), 32768);
    EXPECT_EQ(static_cast<Angle16>(atan2Angle16(0.0f, -1.0f)), -32768);
    EXPECT_EQ(atan2Angle16(0.0f, 1.0f), 0);
    EXPECT_EQ(atan2Angle16(-1.0f, 0.0f), -16384);
}

TEST(Angle16, ConversionsOfValuesThatAreNotNumbersGiveZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float y, x;
        int expected;
    } atan2Cases[] = {
        {nan, 1.0f, 0}, {1.0f, nan, 0}, {nan, nan, 0}, {-nan, 0.0f, 0},
        // Infinities have a direction: they keep it.
        {inf, 1.0f, 16384}, {1.0f, -inf, 32768}, {-inf, inf, -8192},
    };
    for (const auto& c : atan2Cases)
        EXPECT_EQ(atan2Angle16(c.y, c.x), c.expected) << c.y << ", " << c.x;

    // wholeAngleUnits truncates toward zero: 3.9 gives 3, -3.9 gives -3 and -0.5 gives 0. It gives
    // 0 for non-finite input and for 1e10 and -2147483648.5, while 2147483647.9 still truncates to
    // the int32 maximum.
    const struct {
        double units;
        int32_t expected;
    } wholeCases[] = {
        {nan, 0}, {inf, 0}, {-inf, 0}, {1.0e10, 0}, {-2147483648.5, 0},
        {3.9, 3}, {-3.9, -3}, {-0.5, 0}, {2147483647.9, 2147483647}, {-2147483647.9, -2147483647},
    };
    for (const auto& c : wholeCases)
        EXPECT_EQ(wholeAngleUnits(c.units), c.expected) << c.units;
}

// The seeds include 0, all ones and the top bit alone, where the multiply wraps.
TEST(GameRandomTest, MultiStepFormsAgreeWithSingleSteps) {
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu, 0x80000000u, 0xDEADBEEFu}) {
        EXPECT_EQ(GameRandom::step2(seed), GameRandom::step(GameRandom::step(seed))) << seed;
        EXPECT_EQ(GameRandom::step3(seed),
                  GameRandom::step(GameRandom::step(GameRandom::step(seed))))
            << seed;
    }
}

// From seed 0 one step gives the added constant alone. gameRandom stores the new seed and returns
// its top 16 bits; the second draw repeats the multiply-and-add modulo 2^32.
TEST(GameRandomTest, SeedZeroSequence) {
    gameSeed = 0;
    EXPECT_EQ(gameRandom(), 1013904223u >> 16);
    EXPECT_EQ(gameSeed, 1013904223u);
    EXPECT_EQ(gameRandom(), (1013904223u * 1664525u + 1013904223u) >> 16);
}

TEST(GameRandomTest, UnitSphereDrawsTriplesInside) {
    gameSeed = 7;
    for (int i = 0; i < 200; ++i) {
        uint32_t before = gameSeed;
        Vec3 p;
        randomInUnitSphere(p);
        EXPECT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
        // The seed moved by a whole number of triples.
        uint32_t s = before;
        // The 1000-triple cap keeps the loop finite if the seed moved by a count of draws that is
        // not a multiple of three.
        int triples = 0;
        while (s != gameSeed && triples < 1000) s = GameRandom::step3(s), ++triples;
        EXPECT_EQ(s, gameSeed);
        EXPECT_GE(triples, 1);
        // The point is the first triple of draws inside, each value / 65536 * 2 - 1.
        const uint32_t after = gameSeed;
        gameSeed = before;
        float x, y, z;
        do {
            x = float(gameRandom()) / 65536.0f * 2.0f - 1.0f;
            y = float(gameRandom()) / 65536.0f * 2.0f - 1.0f;
            z = float(gameRandom()) / 65536.0f * 2.0f - 1.0f;
        } while (x * x + y * y + z * z > 1.0f);
        EXPECT_EQ(gameSeed, after);
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, y);
        EXPECT_EQ(p.z, z);
    }
}

TEST(Noise, SeedZeroTableIsStable) {
    gameSeed = 0;
    initNoiseTable();
    // First entry by hand: o1 = r, o2 = r2 / 2, o4 = r4 / 4, o8 = r8 / 8 of the first draws.
    uint32_t s = 0;
    float r[4];
    // Each draw is the seed's 16-bit value scaled to the range -0.5 to just under 0.5.
    for (float& v : r) s = GameRandom::step(s), v = GameRandom::value(s) / 65536.0f - 0.5f;
    float first = r[0] * 0.125f + r[1] * 0.5f * 0.25f + r[2] * 0.25f * 0.5f + r[3] * 0.125f;
    EXPECT_EQ(noiseTable[0], static_cast<int16_t>(static_cast<int>(first * 40000.0f)));

    // Each entry, taken as unsigned 16 bits, is folded into one 32-bit hash, so a change to any
    // entry anywhere in the table changes the pinned value.
    uint32_t hash = 2166136261u;
    for (int16_t v : noiseTable) {
        hash = (hash ^ static_cast<uint16_t>(v)) * 16777619u;
    }
    EXPECT_EQ(hash, 0x0ED912EBu) << std::hex << hash;
    EXPECT_EQ(noiseTable[1], 2079);
    EXPECT_EQ(noiseTable[7], 14033);
    EXPECT_EQ(noiseTable[255], -13700);

    // Rebuilding after re-seeding with 0 must give the same table, so initNoiseTable depends only
    // on gameSeed.
    int16_t copy[kNoiseTableSize];
    std::copy(std::begin(noiseTable), std::end(noiseTable), copy);
    gameSeed = 0;
    initNoiseTable();
    EXPECT_TRUE(std::equal(std::begin(copy), std::end(copy), std::begin(noiseTable)));
}

TEST(Vectors, NormalizeAndZeroVector) {
    Vec3 v{3, 0, 4};
    // vecNormalize returns the length before scaling: (3, 0, 4) has length 5 and becomes (0.6, 0,
    // 0.8).
    EXPECT_EQ(vecNormalize(v), 5.0f);
    EXPECT_NEAR(v.x, 0.6f, 1e-7);
    EXPECT_NEAR(v.z, 0.8f, 1e-7);
    Vec3 zero{0, 0, 0};
    // A zero vector or quaternion comes back as zero with length 0, with no NaN from dividing by
    // zero.
    EXPECT_EQ(vecNormalize(zero), 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_FALSE(std::isnan(zero.y));
    Quat q{0, 0, 0, 0};
    EXPECT_EQ(quatNormalize(q), 0.0f);
    EXPECT_EQ(q.w, 0.0f);
    Quat q2{0, 0, 0, 2};
    EXPECT_EQ(quatNormalize(q2), 2.0f);
    EXPECT_EQ(q2.w, 1.0f);
    // vecDist2D ignores z: dx 3 and dy 4 give 5 despite the z gap of 12. vecDistSq of (1, 2, 2) is
    // 1 + 4 + 4 = 9.
    EXPECT_EQ(vecDist2D({0, 0, 5}, {3, 4, -7}), 5.0f);
    EXPECT_EQ(vecDistSq({0, 0, 0}, {1, 2, 2}), 9.0f);
}

TEST(Curves, HermiteEnds) {
    EXPECT_EQ(hermite(0.0f, 2, 5, 7, 9), 2.0f);
    EXPECT_EQ(hermite(1.0f, 2, 5, 7, 9), 5.0f);
    EXPECT_FLOAT_EQ(hermite(0.5f, 0, 1, 0, 0), 0.5f);
    // With only the third argument set, t = 0.5 gives t^3 - 2t^2 + t = 0.125.
    EXPECT_FLOAT_EQ(hermite(0.5f, 0, 0, 1, 0), 0.125f);
}

// The upper 3x3 has determinant 2*3 - 1*3 = 3, so the matrix is invertible; row 3 holds a
// translation.
Matrix44 sampleMatrix() {
    Matrix44 m{{{2, 0, 1, 0}, {0, 3, 0, 0}, {1, 0, 1, 0}, {5, -2, 7, 1}}};
    return m;
}

TEST(Matrices, InverseTimesMatrixIsIdentity) {
    Matrix44 m = sampleMatrix(), inv;
    invertMatrix44(inv, m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m.m[i][k] * inv.m[k][j];
            EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-5) << i << "," << j;
        }
}

TEST(Matrices, SingularGivesIdentity) {
    Matrix44 m = sampleMatrix();
    // Zeroing column 2 makes the matrix singular. The 42 already in out checks that the result is
    // overwritten with identity rather than left alone.
    for (int r = 0; r < 4; ++r) m.m[r][2] = 0;
    Matrix44 out;
    out.m[0][0] = 42;
    invertMatrix44(out, m);
    Matrix44 id = identityMatrix44();
    EXPECT_EQ(0, std::memcmp(&out, &id, sizeof out));
    // invertViewMatrix reads the global view matrix, which is reset afterwards so later tests see
    // identity.
    currentViewMatrix = m;
    invertViewMatrix(out);
    EXPECT_EQ(0, std::memcmp(&out, &id, sizeof out));
    currentViewMatrix = identityMatrix44();
}

TEST(Matrices, Products) {
    Matrix43 a{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    Matrix44 b = sampleMatrix(), out, scaled;
    // Rows act as row vectors: each Matrix43 row is padded with w = 0, except row 3, which gets w
    // = 1.
    mulMatrix43by44(out, a, b);
    // Row 0: (1,2,3,0) x B.
    EXPECT_EQ(out.m[0][0], 1 * 2 + 3 * 1);
    EXPECT_EQ(out.m[0][1], 2 * 3);
    EXPECT_EQ(out.m[0][2], 1 * 1 + 3 * 1);
    EXPECT_EQ(out.m[0][3], 0);
    // Row 3: (10,11,12,1) x B.
    EXPECT_EQ(out.m[3][0], 10 * 2 + 12 * 1 + 5);
    EXPECT_EQ(out.m[3][3], 1);
    mulMatrix43by44Scaled(scaled, a, b);
    // Only these two elements are pinned: m[1][1] is scaled by 0.0625 and the translation element
    // m[3][0] is not.
    EXPECT_EQ(scaled.m[1][1], out.m[1][1] * 0.0625f);
    EXPECT_EQ(scaled.m[3][0], out.m[3][0]);

    Matrix43 c;
    Matrix43 shift{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {100, 200, 300}}};
    mulMatrix43(c, a, shift);
    EXPECT_EQ(c.m[0][1], 2);
    EXPECT_EQ(c.m[3][0], 110);
    EXPECT_EQ(c.m[3][2], 312);

    Vec3 p;
    // The return value is w: (1, 1, 1, 1) times column 3 of b gives 0 + 0 + 0 + 1.
    EXPECT_EQ(transformPoint44(p, b, {1, 1, 1}), 1.0f);
    EXPECT_EQ(p.x, 2 + 1 + 5);
    EXPECT_EQ(p.y, 3 - 2);
    EXPECT_EQ(p.z, 1 + 1 + 7);
}

TEST(Matrices, RotationAndTransform) {
    Matrix33 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Axis 2 with 0x4000 is a quarter turn. Axis 3 is outside the axes and must leave the matrix
    // byte-for-byte unchanged.
    rotateMatrix33(m, 2, 0x4000);
    // row0' = row0 c + row1 s = (0, 1, 0); row1' = row1 c - row0 s = (-1, 0, 0).
    EXPECT_NEAR(m.m[0][1], 1.0f, 1e-6);
    EXPECT_NEAR(m.m[1][0], -1.0f, 1e-6);
    Matrix33 before = m;
    rotateMatrix33(m, 3, 0x1234);
    EXPECT_EQ(0, std::memcmp(&m, &before, sizeof m));

    Matrix43 t;
    // Even with all three angles 0, the expected rows are the quarter turn above scaled by 2, with
    // the position placed in row 3.
    buildTransform(t, {1, 2, 3}, 0, 0, 0, 2.0f);
    const float expected[4][3] = {{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {1, 2, 3}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(t.m[i][j], expected[i][j], 1e-6) << i << "," << j;
}

TEST(Quaternions, FromMatrixAndProduct) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Quat q;
    quatFromMatrix33(q, identity);
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 0);
    EXPECT_EQ(q.z, 0);
    EXPECT_EQ(q.w, 1);
    // Half a turn about z: the trace is -1, the largest diagonal element picks z.
    const float halfTurnZ[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    quatFromMatrix33(q, halfTurnZ);
    EXPECT_EQ(q.z, 1);
    EXPECT_EQ(q.w, 0);
    Quat i{1, 0, 0, 0}, j{0, 1, 0, 0}, k;
    // i times j gives k, and i times i gives -1.
    quatMultiply(k, i, j);
    EXPECT_EQ(k.z, 1);
    EXPECT_EQ(k.w, 0);
    quatMultiply(k, i, i);
    EXPECT_EQ(k.w, -1);
}

} // namespace
