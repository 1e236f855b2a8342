#include "tests/support/hud_pictures.h"

#include "tests/support/tex_builder.h"

#include <cmath>

namespace testsupport {

namespace {

struct Canvas {
    int width, height;
    std::vector<uint32_t> pixels;
    Canvas(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    void put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = c;
    }
    std::vector<uint8_t> tex(bool blended) const {
        TexDesc desc;
        desc.width = int16_t(width);
        desc.height = int16_t(height);
        if (blended) desc.flags |= kTexBlended;
        for (uint32_t c : pixels)
            for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(c >> (8 * k)));
        return buildTexImage(desc);
    }
};

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) < 1.0;
}

uint32_t shade(uint32_t c, double f) {
    uint32_t out = c & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) out |= uint32_t(std::fmin(255.0, ((c >> s) & 0xFF) * f)) << s;
    return out;
}

// Per class: clothing, hair, and a backdrop tint.
struct PortraitLook {
    uint32_t cloth, hair, backdrop;
};
constexpr PortraitLook kLooks[4] = {
    {0xFFE0A040u, 0xFF203858u, 0xFF503020u}, // archer: light blue tunic, dark hair, a blue dusk
    {0xFFA03090u, 0xFFD0F0F8u, 0xFF402030u}, // sorceress: violet robe, pale long hair
    {0xFF2040A0u, 0xFF909090u, 0xFF203040u}, // fighter: red-brown mail, grey beard and helm
    {0xFF402838u, 0xFFF0F0F0u, 0xFF301818u}, // Morvan: dark armour, white hair
};
constexpr uint32_t kSkin = 0xFF90B8E8u;

// A tab's icon at (u, v) in -1..1 (v downwards): its colour or 0 where the icon is not.
uint32_t tabIconAt(int tab, double u, double v) {
    const uint32_t c = tabIconColour(tab);
    const uint32_t dark = shade(c, 0.45);
    switch (tab) {
    case 0: // a sword, point up
        if (std::fabs(v - 0.42) < 0.1 && std::fabs(u) < 0.6) return dark;
        if (std::fabs(u) < 0.1 && v > 0.42 && v < 0.95) return dark;
        if (v > -0.95 && v < 0.35 && std::fabs(u) < std::fmin(0.16, (v + 0.95) * 0.5)) return c;
        return 0;
    case 1: { // a shield with a cross
        const double half = v < 0.1 ? 0.78 : 0.78 * (0.95 - v) / 0.85;
        if (v < -0.85 || v > 0.95 || std::fabs(u) > half) return 0;
        return std::fabs(u) < 0.12 || std::fabs(v + 0.2) < 0.12 ? dark : c;
    }
    case 2: // a round flask with a neck
        if (inEllipse(u, v, 0, 0.35, 0.62, 0.58)) return v > 0.15 ? c : shade(c, 1.6);
        if (std::fabs(u) < 0.2 && v > -0.8 && v <= 0.0) return dark;
        if (std::fabs(u) < 0.3 && v > -0.95 && v <= -0.8) return dark;
        return 0;
    case 3: // three rising bars
        if (v > 0.9) return 0;
        if (u > -0.85 && u < -0.35 && v > 0.2) return c;
        if (u > -0.25 && u < 0.25 && v > -0.3) return c;
        if (u > 0.35 && u < 0.85 && v > -0.85) return c;
        return 0;
    case 4: // a written page
        if (std::fabs(u) > 0.62 || std::fabs(v) > 0.88) return 0;
        for (double line : {-0.5, -0.15, 0.2, 0.55})
            if (std::fabs(v - line) < 0.07 && std::fabs(u) < 0.45) return dark;
        return c;
    default: // an up arrow
        if (v > -0.9 && v < -0.05 && std::fabs(u) < (v + 0.9) * 0.95) return c;
        if (v >= -0.05 && v < 0.9 && std::fabs(u) < 0.24) return c;
        return 0;
    }
}

} // namespace

std::vector<uint8_t> classPortrait(int heroClass) {
    const PortraitLook& look = kLooks[heroClass & 3];
    const int n = kPortraitSize;
    Canvas canvas(n, n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            uint32_t c = shade(look.backdrop, 0.7 + 0.8 * py / n); // the backdrop, lighter below
            const bool shoulders = inEllipse(px, py, 48, 100, 42, 32);
            const bool neck = std::fabs(px - 48) < 8 && py > 56 && py < 74;
            const bool head = inEllipse(px, py, 48, 44, 17, 21);
            if (shoulders) c = shade(look.cloth, 0.8 + 0.4 * (1.0 - std::fabs(px - 48) / 42));
            else if (neck) c = shade(kSkin, 0.8);
            if (head) c = kSkin;
            // Hair: a cap over the head's top; the sorceress's falls to her shoulders, the
            // fighter's beard covers his chin.
            if (inEllipse(px, py, 48, 36, 19, 17) && py < 36) c = look.hair;
            if (heroClass == 1 && py > 30 && py < 80 && std::fabs(px - 48) > 14 && std::fabs(px - 48) < 22) c = look.hair;
            if (heroClass == 2 && head && py > 50) c = look.hair;
            if (heroClass == 3 && head && py < 40) c = look.hair;
            // Eyes.
            if (head && std::fabs(py - 42) < 2 && std::fabs(std::fabs(px - 48) - 7) < 2.5) c = 0xFF302020u;
            // A rim, so that the portrait reads as a picture in its panel.
            if (x < 2 || y < 2 || x >= n - 2 || y >= n - 2) c = shade(look.cloth, 0.5);
            canvas.put(x, y, c);
        }
    return canvas.tex(false);
}

int tabCellLeft(int tab) {
    static constexpr int kLeft[kPanelTabs] = {14, 61, 107, 153, 200, 246};
    return tab >= 0 && tab < kPanelTabs ? kLeft[tab] : 0;
}

uint32_t tabIconColour(int tab) {
    static constexpr uint32_t kColours[kPanelTabs] = {
        0xFFE0D0C0u, // sword: steel
        0xFF2060B0u, // shield: brown-orange
        0xFFD04090u, // flask: violet
        0xFF40B040u, // bars: green
        0xFFC0E8F0u, // page: paper
        0xFF20C0F0u, // arrow: gold
    };
    return tab >= 0 && tab < kPanelTabs ? kColours[tab] : 0xFF808080u;
}

std::vector<uint8_t> tabStrip(int raisedTab, uint32_t background) {
    Canvas canvas(kTabStripWidth, kTabStripHeight, background);
    for (int tab = 0; tab < kPanelTabs; ++tab) {
        const int left = tabCellLeft(tab);
        const bool raised = tab == raisedTab;
        const uint32_t cell = shade(background, raised ? 1.2 : 0.8);
        const uint32_t rim = shade(background, raised ? 0.5 : 0.6);
        for (int y = 1; y < kTabStripHeight - 1; ++y)
            for (int x = left; x < left + 48; ++x) {
                const bool edge = y == 1 || y == kTabStripHeight - 2 || x == left || x == left + 47;
                canvas.put(x, y, edge ? rim : cell);
            }
        const double half = kTabIconSize / 2.0;
        const int cx = tabIconCentreX(tab), cy = kTabIconCentreY;
        for (int y = cy - kTabIconSize / 2; y < cy + kTabIconSize / 2; ++y)
            for (int x = cx - kTabIconSize / 2; x < cx + kTabIconSize / 2; ++x) {
                uint32_t c = tabIconAt(tab, (x + 0.5 - cx) / half, (y + 0.5 - cy) / half);
                if (c && !raised) c = shade(c, 0.75); // the other tabs' icons a little dimmer
                if (c) canvas.put(x, y, c);
            }
    }
    return canvas.tex(false);
}

} // namespace testsupport
