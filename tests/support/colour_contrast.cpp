/*
 * Computes WCAG 2 relative luminance by linearising each sRGB channel and weighting red, green and
 * blue, and the contrast ratio of two luminances. White gives luminance 1 and black 0, so their
 * ratio is 1.05 / 0.05 = 21.
 */
#include "tests/support/colour_contrast.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

double linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const Rgb& c) {
    return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
}

double contrastRatio(const Rgb& a, const Rgb& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace testsupport
