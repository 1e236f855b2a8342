#include "tests/support/pad_pictures.h"

#include "tests/support/font_builder.h"
#include "tests/support/tex_builder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace testsupport {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// Signed distances (negative inside) of the shapes the pictures are made of.
float circleDistance(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// A box of half sizes hw x hh around (cx, cy), its corners rounded by r.
float boxDistance(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
// A stroke of width w from (ax, ay) to (bx, by).
float segmentDistance(float x, float y, float ax, float ay, float bx, float by, float w) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - ax - t * dx, y - ay - t * dy) - w / 2;
}
// Inside the triangle (a, b, c), either winding.
bool inTriangle(float x, float y, const float (&p)[3][2]) {
    auto edge = [&](int i, int j) { return (p[j][0] - p[i][0]) * (y - p[i][1]) - (p[j][1] - p[i][1]) * (x - p[i][0]); };
    const float e0 = edge(0, 1), e1 = edge(1, 2), e2 = edge(2, 0);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

// 32-bit texels, red first.
struct Canvas {
    int width, height;
    std::vector<uint8_t> rgba;
    Canvas(int w, int h, uint32_t fill = 0) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, fill);
    }
    void put(int x, int y, uint32_t c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
        for (int k = 0; k < 4; ++k) rgba[at + size_t(k)] = uint8_t(c >> (8 * k));
    }
    // Texels whose centre lies inside the shape take `fill`; those within `ring` outside it take
    // `ringColour`. Only the texels of the box (x0, y0)-(x1, y1) are tried.
    void paint(const std::function<float(float, float)>& distance, uint32_t fill, float ring, uint32_t ringColour,
               int x0 = 0, int y0 = 0, int x1 = 1 << 30, int y1 = 1 << 30) {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const float d = distance(float(x) + 0.5f, float(y) + 0.5f);
                if (d <= 0) put(x, y, fill);
                else if (d <= ring) put(x, y, ringColour);
            }
    }
    void triangle(const float (&p)[3][2], uint32_t colour) {
        const int x0 = int(std::floor(std::min({p[0][0], p[1][0], p[2][0]})));
        const int x1 = int(std::ceil(std::max({p[0][0], p[1][0], p[2][0]})));
        const int y0 = int(std::floor(std::min({p[0][1], p[1][1], p[2][1]})));
        const int y1 = int(std::ceil(std::max({p[0][1], p[1][1], p[2][1]})));
        for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x)
                if (inTriangle(float(x) + 0.5f, float(y) + 0.5f, p)) put(x, y, colour);
    }
    void letters(int x, int y, int dot, const char* text, uint32_t colour) {
        drawDotText(rgba, width, height, x, y, dot, text, colour);
    }
};

enum class Shape { Disc, Bumper, Trigger, Pill, Cross, Stick };
enum Direction { kLeft, kRight, kUp, kDown };

struct ButtonLook {
    uint16_t code;
    Shape shape;
    uint32_t fill;
    const char* letters; // drawn in black on the button
    Direction direction; // the d-pad's arm; the way back's and start's arrow points
};

constexpr uint32_t kBumperColour = 0xFFD2D2D2u;
constexpr uint32_t kTriggerColour = 0xFFB4AAAAu;
constexpr uint32_t kPillColour = 0xFFF0F0F0u;     // start
constexpr uint32_t kBackPillColour = 0xFFA0A0A0u; // back, darker
constexpr uint32_t kCrossColour = 0xFF8C8C8Cu;
constexpr uint32_t kCrossArmColour = 0xFFFFFFFFu;
constexpr uint32_t kStickRimColour = 0xFF505050u;
constexpr uint32_t kStickCapColour = 0xFFC8C8C8u;

constexpr ButtonLook kLooks[] = {
    {0x7B, Shape::Disc, kButtonBColour, "B", kLeft},
    {0x7C, Shape::Disc, kButtonYColour, "Y", kLeft},
    {0x7D, Shape::Disc, kButtonXColour, "X", kLeft},
    {0x7E, Shape::Disc, kButtonAColour, "A", kLeft},
    {0x7F, Shape::Cross, kCrossColour, "", kLeft},
    {0x80, Shape::Cross, kCrossColour, "", kRight},
    {0x81, Shape::Cross, kCrossColour, "", kUp},
    {0x82, Shape::Cross, kCrossColour, "", kDown},
    {0x83, Shape::Trigger, kTriggerColour, "LT", kLeft},
    {0x84, Shape::Bumper, kBumperColour, "LB", kLeft},
    {0x85, Shape::Trigger, kTriggerColour, "RT", kLeft},
    {0x86, Shape::Bumper, kBumperColour, "RB", kLeft},
    {0x87, Shape::Pill, kBackPillColour, "", kLeft}, // back
    {0x88, Shape::Pill, kPillColour, "", kRight}, // start
    {0x89, Shape::Stick, kStickRimColour, "L", kLeft},
    {0x8A, Shape::Stick, kStickRimColour, "R", kLeft},
};

// The shape's size in dots.
void shapeDots(Shape s, int& w, int& h) {
    switch (s) {
    case Shape::Disc: w = h = 10; return;
    case Shape::Bumper: w = 15, h = 10; return;
    case Shape::Trigger: w = h = 13; return;
    case Shape::Pill: w = 13, h = 8; return;
    case Shape::Cross: w = h = 13; return;
    case Shape::Stick: w = h = 12; return;
    }
}

// An arrow head pointing `way`, its tip `length` from (cx, cy) along the way and its base
// `base` wide at `from`.
void arrow(Canvas& c, float cx, float cy, Direction way, float from, float length, float base, uint32_t colour) {
    const float sx = way == kLeft ? -1.0f : way == kRight ? 1.0f : 0.0f;
    const float sy = way == kUp ? -1.0f : way == kDown ? 1.0f : 0.0f;
    const float px = -sy, py = sx; // across the way
    const float tri[3][2] = {{cx + sx * length, cy + sy * length},
                             {cx + sx * from + px * base / 2, cy + sy * from + py * base / 2},
                             {cx + sx * from - px * base / 2, cy + sy * from - py * base / 2}};
    c.triangle(tri, colour);
}

} // namespace

uint16_t buttonPictureCode(uint16_t code) {
    if (code == 0xDB) return 0x7E;
    if (code == 0xF85E) return 0x7D;
    return code;
}

ButtonPicture buttonGlyphPicture(uint16_t code, int dot, int outline) {
    code = buttonPictureCode(code);
    const ButtonLook* look = nullptr;
    for (const ButtonLook& l : kLooks)
        if (l.code == code) look = &l;
    if (!look) return {};
    dot = std::max(1, dot);
    outline = std::max(0, outline);
    int wd = 0, hd = 0;
    shapeDots(look->shape, wd, hd);
    const float d = float(dot), sw = float(wd * dot), sh = float(hd * dot);
    const int margin = outline + 1;
    Canvas c(wd * dot + 2 * margin, hd * dot + 2 * margin);
    // Shape coordinates: texels from the shape's top left corner.
    const float ox = float(margin), oy = float(margin);
    const float cx = ox + sw / 2, cy = oy + sh / 2;
    std::function<float(float, float)> shape;
    switch (look->shape) {
    case Shape::Disc:
    case Shape::Stick: shape = [=](float x, float y) { return circleDistance(x, y, cx, cy, sw / 2); }; break;
    case Shape::Bumper:
    case Shape::Pill: shape = [=](float x, float y) { return boxDistance(x, y, cx, cy, sw / 2, sh / 2, sh / 2); }; break;
    case Shape::Trigger:
        // A rounded top over a square foot.
        shape = [=](float x, float y) {
            return std::min(circleDistance(x, y, cx, oy + sw / 2, sw / 2),
                            boxDistance(x, y, cx, oy + (sw / 2 + sh) / 2, sw / 2, (sh - sw / 2) / 2, d));
        };
        break;
    case Shape::Cross:
        shape = [=](float x, float y) {
            return std::min(boxDistance(x, y, cx, cy, sw / 2, 2.5f * d, d / 2), boxDistance(x, y, cx, cy, 2.5f * d, sh / 2, d / 2));
        };
        break;
    }
    c.paint(shape, look->fill, float(outline), kBlack);
    switch (look->shape) {
    case Shape::Cross: {
        // The named arm lit, an arrow in it pointing out.
        const Direction way = look->direction;
        c.paint(
            [&](float x, float y) {
                const bool arm = way == kLeft ? x < cx - 2.5f * d : way == kRight ? x > cx + 2.5f * d
                                 : way == kUp ? y < cy - 2.5f * d : y > cy + 2.5f * d;
                return arm ? shape(x, y) : 1.0f;
            },
            kCrossArmColour, 0, 0);
        arrow(c, cx, cy, way, 3.25f * d, 5.75f * d, 3.0f * d, kBlack);
        break;
    }
    case Shape::Pill: arrow(c, cx, cy, look->direction, -2.25f * d, 2.25f * d, 5.0f * d, kBlack); break;
    case Shape::Stick:
        // A dark rim round the cap.
        c.paint([=](float x, float y) { return circleDistance(x, y, cx, cy, sw / 2 - 1.25f * d); }, kStickCapColour, 0, 0);
        break;
    default: break;
    }
    if (look->letters[0]) {
        const int n = int(std::string(look->letters).size());
        const int textW = (6 * n - 1) * dot, textH = 7 * dot;
        const int x = int(ox) + (int(sw) - textW) / 2;
        // On a trigger the letters sit in its square foot.
        const int y = look->shape == Shape::Trigger ? int(oy + sh) - textH - (3 * dot) / 2 : int(oy) + (int(sh) - textH) / 2;
        c.letters(x, y, dot, look->letters, kBlack);
    }
    ButtonPicture out;
    out.width = c.width;
    out.height = c.height;
    out.centreY = int(cy);
    out.rgba = std::move(c.rgba);
    return out;
}

namespace {

// The controller screen's pad, drawn in screen coordinates: the picture's left edge lies at
// x 320 - width / 2.
class PadDrawing {
public:
    static constexpr float kLeftEdge = 320.0f - kPadPictureWidth / 2.0f;
    static constexpr uint32_t kBackdrop = 0xFF201814u;

    Canvas canvas{kPadPictureWidth, kPadPictureHeight, kBackdrop};

    // A shape given by its distance in screen coordinates, tried over the screen box
    // (x0, y0)-(x1, y1) widened by its ring.
    void shape(const std::function<float(float, float)>& distance, float x0, float y0, float x1, float y1,
               uint32_t fill, float ring = 0, uint32_t ringColour = 0) {
        const float grow = ring + 2;
        canvas.paint([&](float x, float y) { return distance(x + kLeftEdge, y); }, fill, ring, ringColour,
                     int(x0 - grow - kLeftEdge), int(y0 - grow), int(x1 + grow - kLeftEdge) + 1, int(y1 + grow) + 1);
    }
    void box(float x, float y, float hw, float hh, float r, uint32_t fill, float ring = 2) {
        shape([=](float px, float py) { return boxDistance(px, py, x, y, hw, hh, r); }, x - hw, y - hh, x + hw, y + hh,
              fill, ring, kBlack);
    }
    void disc(float x, float y, float r, uint32_t fill, float ring = 2) {
        shape([=](float px, float py) { return circleDistance(px, py, x, y, r); }, x - r, y - r, x + r, y + r, fill,
              ring, kBlack);
    }
    void lead(float ax, float ay, float bx, float by) {
        constexpr uint32_t kLead = 0xFFAAA09Au;
        shape([=](float px, float py) { return segmentDistance(px, py, ax, ay, bx, by, 2.0f); }, std::min(ax, bx),
              std::min(ay, by), std::max(ax, bx), std::max(ay, by), kLead);
    }
    void arrowAt(float x, float y, Direction way, float from, float length, float base) {
        arrow(canvas, x - kLeftEdge, y, way, from, length, base, kBlack);
    }
};

std::vector<uint8_t> drawPadPicture() {
    constexpr uint32_t kBody = 0xFF483E3Au, kRim = 0xFFA0928Cu, kDpad = 0xFFA8A0A0u;
    constexpr uint32_t kStickBase = 0xFF2A2422u, kStickCap = 0xFF7C726Eu;
    PadDrawing pad;
    // The triggers and shoulder buttons behind the body's top edge.
    for (float x : {91.0f, 209.0f}) pad.box(x, 60, 25, 16, 8, kTriggerColour);
    for (float x : {70.0f, 230.0f}) pad.box(x, 86, 38, 9, 9, kBumperColour);
    // The body and its grips, with a light rim inside the edge.
    pad.shape(
        [](float x, float y) {
            return std::min({boxDistance(x, y, 150, 160, 150, 70, 50), boxDistance(x, y, 150, 250, 90, 45, 30),
                             circleDistance(x, y, 48, 252, 52), circleDistance(x, y, 252, 252, 52)}) + 3.0f;
        },
        -4, 90, 304, 304, kBody, 3, kRim);
    // Leads from the labels the screen writes (their letters about 14 units below the y they are
    // written at) to their buttons.
    pad.lead(130, 49, 130, 134);  // the inventory's label to back
    pad.lead(172, 29, 172, 134);  // the pause's label to start
    pad.lead(130, 357, 112, 290); // the move label to the left stick
    pad.lead(172, 377, 188, 290); // the camera label to the right stick
    // The glyphs at their label points (a glyph's middle 14 units below the point).
    pad.lead(-6, 91, 32, 84);     // the shoulder buttons' glyphs
    pad.lead(306, 91, 268, 84);
    // The face buttons' glyphs (X's lead runs behind B).
    pad.lead(330, 124, 262, 137);
    pad.lead(330, 169, 236, 166);
    pad.lead(330, 199, 287, 172);
    pad.lead(330, 228, 261, 197);
    pad.lead(-30, 180, 40, 180); // the d-pad's up
    pad.lead(-30, 218, 22, 197); // left
    pad.lead(-30, 246, 70, 246); // right, round below the pad
    pad.lead(70, 246, 77, 204);
    pad.lead(-30, 272, 46, 222); // down
    // The d-pad.
    pad.shape([](float x, float y) { return std::min(boxDistance(x, y, 48, 195, 27, 9, 3), boxDistance(x, y, 48, 195, 9, 27, 3)); },
              21, 168, 75, 222, kDpad, 2, kBlack);
    // The face buttons in their colours, lettered.
    const struct {
        float x, y;
        uint32_t colour;
        const char* letter;
    } face[] = {{250, 140, kButtonYColour, "Y"}, {224, 166, kButtonXColour, "X"},
                {276, 166, kButtonBColour, "B"}, {250, 192, kButtonAColour, "A"}};
    for (const auto& f : face) {
        pad.disc(f.x, f.y, 12, f.colour);
        pad.canvas.letters(int(f.x - PadDrawing::kLeftEdge) - 5, int(f.y) - 7, 2, f.letter, kBlack);
    }
    // Back and start, each with its arrow.
    for (const auto& [x, way] : {std::pair{130.0f, kLeft}, std::pair{172.0f, kRight}}) {
        pad.box(x, 140, 11, 6, 6, way == kLeft ? kBackPillColour : kPillColour);
        pad.arrowAt(x, 140, way, -4, 4, 8);
    }
    // The sticks.
    for (float x : {105.0f, 195.0f}) {
        pad.disc(x, 262, 28, kStickBase);
        pad.disc(x, 262, 19, kStickCap);
    }

    // 8-bit: the picture's few colours as its palette.
    const std::vector<uint8_t>& rgba = pad.canvas.rgba;
    std::map<uint32_t, uint8_t> index;
    TexDesc tex;
    tex.width = kPadPictureWidth;
    tex.height = kPadPictureHeight;
    tex.flags = kTexHasTexture;
    tex.palette.assign(1024, 0);
    tex.indexes.reserve(rgba.size() / 4);
    for (size_t at = 0; at < rgba.size(); at += 4) {
        const uint32_t colour = uint32_t(rgba[at]) | uint32_t(rgba[at + 1]) << 8 | uint32_t(rgba[at + 2]) << 16 |
                                uint32_t(rgba[at + 3]) << 24;
        auto found = index.find(colour);
        if (found == index.end()) {
            const uint8_t next = uint8_t(std::min<size_t>(index.size(), 255));
            found = index.emplace(colour, next).first;
            for (int k = 0; k < 4; ++k) tex.palette[size_t(next) * 4 + size_t(k)] = uint8_t(colour >> (8 * k));
        }
        tex.indexes.push_back(found->second);
    }
    return buildTexImage(tex);
}

} // namespace

std::vector<uint8_t> padPicture() {
    static const std::vector<uint8_t> picture = drawPadPicture(); // the same for every lump
    return picture;
}

} // namespace testsupport
