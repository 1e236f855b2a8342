/*
 * Measures how readable text is in a window picture. pixelsOf maps a rectangle of the 640 x 480
 * virtual screen onto window pixels, commonest takes the panel colour, and inkOf keeps the pixels
 * that differ from the panel by at least kInkDifference. textContrast sorts the ink by contrast
 * ratio and reports the pixel at the 90th percentile. textFill keeps only the most saturated ink
 * and takes its median per channel. shownThroughGamma applies a power curve to each channel.
 */
#include "tests/port/text_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace kruxtest {

namespace {

// Below this sum of channel differences a pixel is the panel's, dithered or filtered.
constexpr int kInkDifference = 24;

struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // pixels
};

// The pixels of a rectangle of the 640 x 480 virtual screen, centred on the window at its height.
Area pixelsOf(const WindowPicture& w, int x0, int y0, int x1, int y1) {
    // The virtual screen is scaled to the window's height and centred across its width. For 1280 x
    // 720 the scale is 1.5 and left is (1280 - 960) / 2 = 160, so x0 = 100 lands on pixel 310. The
    // results are clamped to the window.
    const double scale = w.height / 480.0, left = (w.width - 640.0 * scale) / 2;
    return {std::max(0, int(left + x0 * scale)), std::max(0, int(y0 * scale)),
            std::min(w.width, int(left + x1 * scale)), std::min(w.height, int(y1 * scale))};
}

Rgb colourAt(const WindowPicture& w, int x, int y) {
    const uint8_t* p = w.at(x, y);
    return Rgb{p[0], p[1], p[2]};
}

// The map is walked in key order and only a strictly larger count replaces the current pick, so on
// a tie the colour first in key order wins.
Rgb commonest(const WindowPicture& w, const Area& a) {
    std::map<Rgb, int> counts;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) ++counts[colourAt(w, x, y)];
    Rgb most{};
    int n = 0;
    for (const auto& [c, count] : counts)
        if (count > n) most = c, n = count;
    return most;
}

std::vector<Rgb> inkOf(const WindowPicture& w, const Area& a, const Rgb& panel) {
    std::vector<Rgb> ink;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            const Rgb c = colourAt(w, x, y);
            int difference = 0;
            // The differences of the three channels are summed. Against a 230 grey panel, a 150
            // grey gives 240 and counts as ink; 206 gives exactly 24 and counts; 207 gives 23 and
            // is part of the panel.
            for (int k = 0; k < 3; ++k) difference += std::abs(int(c[size_t(k)]) - int(panel[size_t(k)]));
            if (difference >= kInkDifference) ink.push_back(c);
        }
    return ink;
}

} // namespace

TextContrast textContrast(const WindowPicture& w, int x0, int y0, int x1, int y1) {
    TextContrast t;
    // An empty picture keeps the defaults: ratio 1 and no ink pixels.
    if (w.width == 0 || w.height == 0) return t;
    const Area a = pixelsOf(w, x0, y0, x1, y1);
    t.panel = commonest(w, a);
    std::vector<std::pair<double, Rgb>> ink;
    for (const Rgb& c : inkOf(w, a, t.panel)) ink.emplace_back(contrastRatio(c, t.panel), c);
    t.inkPixels = int(ink.size());
    if (ink.empty()) return t;
    std::sort(ink.begin(), ink.end());
    // The ratios are sorted in ascending order. In the stroke test, 96 ink pixels give index 96 *
    // 9 / 10 = 86. Entries 48 to 95 are the dark cores, because the 150 blends have the lower
    // ratio, so edge blends cannot pull the result down.
    const auto& core = ink[std::min(ink.size() - 1, ink.size() * 9 / 10)];
    t.ratio = core.first;
    t.ink = core.second;
    return t;
}

Rgb textFill(const WindowPicture& w, int x0, int y0, int x1, int y1) {
    if (w.width == 0 || w.height == 0) return {};
    const Area a = pixelsOf(w, x0, y0, x1, y1);
    std::vector<Rgb> ink = inkOf(w, a, commonest(w, a));
    if (ink.empty()) return {};
    // Chroma is the largest channel minus the smallest, so a grey has chroma 0.
    const auto chroma = [](const Rgb& c) { return *std::max_element(c.begin(), c.end()) - *std::min_element(c.begin(), c.end()); };
    int strongest = 0;
    for (const Rgb& c : ink) strongest = std::max(strongest, chroma(c));
    // The fill's cores, and no blend of them with the outline or the panel.
    std::vector<Rgb> cores;
    for (const Rgb& c : ink)
        if (chroma(c) * 5 >= strongest * 4) cores.push_back(c);
    Rgb fill{};
    for (size_t k = 0; k < 3; ++k) {
        std::vector<uint8_t> channel;
        for (const Rgb& c : cores) channel.push_back(c[k]);
        // Each channel takes its own median, so the result need not be any one pixel's colour;
        // with an even count it is the upper of the two middle values.
        std::nth_element(channel.begin(), channel.begin() + long(channel.size() / 2), channel.end());
        fill[k] = channel[channel.size() / 2];
    }
    return fill;
}

Rgb shownThroughGamma(const Rgb& c, double exponent) {
    Rgb out{};
    for (size_t k = 0; k < 3; ++k)
        out[k] = uint8_t(std::pow(c[k] / 255.0, exponent) * 255.0 + 0.5);
    return out;
}

} // namespace kruxtest
