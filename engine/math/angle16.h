#pragma once
// 16-bit angles: 65536 units to a full turn, 0x4000 = 90 degrees, 16-bit wrap-around.
// Heading h faces (cosAngle16(h), sinAngle16(h)): 0 faces +x, 0x4000 faces +y.
#include <cstdint>

using Angle16 = int16_t;

// Turning rates in turns per second become Angle16 units per frame (65536 / 60).
inline constexpr float kTurnsPerSecondToAngle16PerFrame = 1092.2667f;

// Polynomial cosine without the library: a quadrant fold and four terms of the half angle.
float cosAngle16(Angle16 a);
float sinAngle16(Angle16 a);
// atan2 in Angle16 units, truncated; lies in -32768..32768 (32768 wraps when stored).
// 0 when either input is not a number.
int atan2Angle16(float y, float x);

// An angle already scaled to Angle16 units, truncated toward zero to a whole number. A value
// that is not finite or lies beyond 32 bits gives 0: converting one would be undefined, and
// such values come only from damaged data (a position read as a NaN from a file).
int32_t wholeAngleUnits(double units);
