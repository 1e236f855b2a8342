/*
 * Evaluates cosine and sine of 16-bit angles with a fixed polynomial, so results depend only on
 * float arithmetic, and converts radians back to truncated angle units.
 */
#include "engine/math/angle16.h"

#include <bit>
#include <cmath>

namespace {
// The constants are given by their float bit patterns so the results are exact.
const float kHalfAngleScale = std::bit_cast<float>(0x38490FDBu); // pi / 65536
const float kC3 = std::bit_cast<float>(0x3E2AAA58u);
const float kC5 = std::bit_cast<float>(0x3C086B25u);
const float kC7 = std::bit_cast<float>(0x39458018u);
const float kRadiansToAngle16 = std::bit_cast<float>(0x4622F983u); // 32768 / pi
} // namespace

float cosAngle16(Angle16 a) {
    uint32_t bits = static_cast<uint16_t>(a);
    float sign = 1.0f;
    int v;
    // Bits 15 and 14 differ for 0x4000..0xBFFF. Folding leaves v in -0x4000..0x3FFF with the sign
    // flipped. Example: 0x4000 gives v = -0x4000 and x = -pi/4, so s*s is about 0.5 and the cosine
    // is 0.
    if (((bits >> 15) ^ (bits >> 14)) & 1) {
        // Second and third quadrants: fold by half a turn.
        sign = -1.0f;
        v = static_cast<int>(bits & 0x7FFF);
        if (v >= 0x4000) v -= 0x8000;
    } else {
        v = static_cast<int16_t>(bits);
    }
    float x = static_cast<float>(v) * kHalfAngleScale;
    float x2 = x * x;
    float x3 = x2 * x;
    float x5 = x3 * x2;
    float x7 = x5 * x2;
    // s stands for the sine of the half angle, and 1 - 2s^2 is the cosine of the full angle.
    float s = x - kC3 * x3 + kC5 * x5 - kC7 * x7;
    return (1.0f - 2.0f * s * s) * sign;
}

float sinAngle16(Angle16 a) {
    // sin(a) = cos(a - 90 degrees), and the subtraction wraps in 16 bits.
    return cosAngle16(static_cast<Angle16>(static_cast<uint16_t>(a) - 0x4000u));
}

int atan2Angle16(float y, float x) {
    return wholeAngleUnits(std::atan2(y, x) * kRadiansToAngle16);
}

int32_t wholeAngleUnits(double units) {
    if (!std::isfinite(units) || !(std::fabs(units) < 2147483648.0)) return 0;
    return static_cast<int32_t>(units);
}
