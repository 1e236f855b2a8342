#pragma once
// How readable the text written on a flat panel is in a picture of the window: the contrast
// ratio of WCAG 2 between the text's ink and the panel around it.
#include "tests/port/own_display.h"
#include "tests/support/colour_contrast.h"

#include <array>
#include <cstdint>

namespace kruxtest {

using testsupport::contrastRatio;
using testsupport::relativeLuminance;
using testsupport::Rgb;

struct TextContrast {
    Rgb panel{};    // the rectangle's commonest colour
    Rgb ink{};      // the text's colour: see textContrast
    int inkPixels = 0;
    double ratio = 1.0; // of ink against panel
};

// The text in a rectangle of the 640 x 480 virtual screen (centred on the window at its
// height). The panel is the rectangle's commonest colour; the ink pixels are those that differ
// from it clearly. Strokes are blended into the panel at their edges, so the ink is the colour
// of the strokes' cores: the pixel at the 90th percentile of contrast against the panel.
TextContrast textContrast(const WindowPicture& w, int x0, int y0, int x1, int y1);

// The colour a coloured text is filled with, in the same rectangle: its ink pixels (as
// textContrast finds them) are the fill, the outline and blends of either with the other and
// with the panel, all less saturated than the fill; so the fill is the ink of the strongest
// colour (the largest difference between its channels), the median of the tenth with the most.
// Black when the rectangle holds no ink.
Rgb textFill(const WindowPicture& w, int x0, int y0, int x1, int y1);
// What the window shows for a colour drawn at `c` (0..255 per channel) through a gamma ramp
// that raises each channel to `exponent`.
Rgb shownThroughGamma(const Rgb& c, double exponent);

} // namespace kruxtest
