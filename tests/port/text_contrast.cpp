#include "tests/port/text_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace kruxtest {

namespace {

double linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Below this sum of channel differences a pixel is the panel's, dithered or filtered.
constexpr int kInkDifference = 24;

} // namespace

double relativeLuminance(const Rgb& c) {
    return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
}

double contrastRatio(const Rgb& a, const Rgb& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TextContrast textContrast(const WindowPicture& w, int x0, int y0, int x1, int y1) {
    TextContrast t;
    if (w.width == 0 || w.height == 0) return t;
    const double scale = w.height / 480.0, left = (w.width - 640.0 * scale) / 2;
    const int px0 = std::max(0, int(left + x0 * scale)), px1 = std::min(w.width, int(left + x1 * scale));
    const int py0 = std::max(0, int(y0 * scale)), py1 = std::min(w.height, int(y1 * scale));
    const auto colour = [&](int x, int y) {
        const uint8_t* p = w.at(x, y);
        return Rgb{p[0], p[1], p[2]};
    };
    std::map<Rgb, int> counts;
    for (int y = py0; y < py1; ++y)
        for (int x = px0; x < px1; ++x) ++counts[colour(x, y)];
    int most = 0;
    for (const auto& [c, n] : counts)
        if (n > most) t.panel = c, most = n;
    std::vector<std::pair<double, Rgb>> ink;
    for (int y = py0; y < py1; ++y)
        for (int x = px0; x < px1; ++x) {
            const Rgb c = colour(x, y);
            int difference = 0;
            for (int k = 0; k < 3; ++k) difference += std::abs(int(c[size_t(k)]) - int(t.panel[size_t(k)]));
            if (difference >= kInkDifference) ink.emplace_back(contrastRatio(c, t.panel), c);
        }
    t.inkPixels = int(ink.size());
    if (ink.empty()) return t;
    std::sort(ink.begin(), ink.end());
    const auto& core = ink[std::min(ink.size() - 1, ink.size() * 9 / 10)];
    t.ratio = core.first;
    t.ink = core.second;
    return t;
}

} // namespace kruxtest
