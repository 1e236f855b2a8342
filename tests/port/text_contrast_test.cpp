// The readability measure of the sample game's pictures: WCAG's contrast ratio, and the ink of
// text strokes blended into their panel at the edges.
#include "tests/port/text_contrast.h"

#include <gtest/gtest.h>

namespace {

using kruxtest::Rgb;

// A 640 x 480 picture of one grey, and a pixel painted on it.
WindowPicture panelPicture(uint8_t grey) {
    WindowPicture w;
    w.width = 640;
    w.height = 480;
    w.rgb.assign(size_t(w.width) * size_t(w.height) * 3, grey);
    return w;
}
void paint(WindowPicture& w, int x, int y, Rgb c) {
    uint8_t* p = &w.rgb[(size_t(y) * size_t(w.width) + size_t(x)) * 3];
    for (size_t k = 0; k < 3; ++k) p[k] = c[k];
}

TEST(TextContrast, RatiosOfKnownPairs) {
    const struct {
        Rgb a, b;
        double ratio;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0},
        {{255, 255, 255}, {0, 0, 0}, 21.0},       // either order
        {{118, 118, 118}, {255, 255, 255}, 4.54}, // the lightest grey that passes on white
        {{119, 119, 119}, {255, 255, 255}, 4.48},
        {{40, 90, 200}, {40, 90, 200}, 1.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(kruxtest::contrastRatio(c.a, c.b), c.ratio, 0.01);
}

// A 640 x 480 picture of a light panel with two letters' strokes: cores of dark ink, a blended
// pixel on each side. The edges do not pull the measure down; a rectangle without text finds
// no ink.
TEST(TextContrast, StrokeCoresAgainstThePanel) {
    WindowPicture w = panelPicture(230);
    for (int y = 100; y < 112; ++y)
        for (int stroke : {200, 210}) {
            paint(w, stroke - 1, y, {150, 150, 150});
            paint(w, stroke, y, {30, 30, 30});
            paint(w, stroke + 1, y, {30, 30, 30});
            paint(w, stroke + 2, y, {150, 150, 150});
        }
    const kruxtest::TextContrast t = kruxtest::textContrast(w, 190, 95, 230, 115);
    EXPECT_EQ(t.panel, (Rgb{230, 230, 230}));
    EXPECT_EQ(t.ink, (Rgb{30, 30, 30}));
    EXPECT_EQ(t.inkPixels, 2 * 12 * 4);
    EXPECT_NEAR(t.ratio, kruxtest::contrastRatio({30, 30, 30}, {230, 230, 230}), 1e-9);
    EXPECT_EQ(kruxtest::textContrast(w, 300, 300, 400, 400).inkPixels, 0);
}

// A coloured text with a black outline on a light panel: the fill is the colour of the strokes'
// cores, not the outline's or the blends at their edges.
TEST(TextContrast, FillOfAnOutlinedColouredText) {
    WindowPicture w = panelPicture(220);
    for (int y = 100; y < 112; ++y)
        for (int stroke : {200, 212}) {
            paint(w, stroke - 2, y, {110, 110, 110}); // outline blended into the panel
            paint(w, stroke - 1, y, {0, 0, 0});
            paint(w, stroke, y, {100, 60, 30});       // fill blended into the outline
            paint(w, stroke + 1, y, {255, 143, 72});
            paint(w, stroke + 2, y, {255, 143, 72});
            paint(w, stroke + 3, y, {0, 0, 0});
        }
    EXPECT_EQ(kruxtest::textFill(w, 190, 95, 230, 115), (Rgb{255, 143, 72}));
    EXPECT_EQ(kruxtest::textFill(w, 300, 300, 400, 400), (Rgb{0, 0, 0}));
    EXPECT_EQ(kruxtest::shownThroughGamma({255, 128, 0}, 1.0), (Rgb{255, 128, 0}));
    EXPECT_EQ(kruxtest::shownThroughGamma({255, 128, 0}, 2.0), (Rgb{255, 64, 0}));
}

} // namespace
