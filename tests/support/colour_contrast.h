#pragma once
// WCAG 2's relative luminance and contrast ratio of sRGB colours, for the tests that measure
// how well a text or a bar reads against what lies behind it.
#include <array>
#include <cstdint>

namespace testsupport {

// Red, green, blue (0..255).
using Rgb = std::array<uint8_t, 3>;

// The relative luminance of an sRGB colour, 0 (black) to 1 (white).
double relativeLuminance(const Rgb& c);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double contrastRatio(const Rgb& a, const Rgb& b);

} // namespace testsupport
