#include "tests/support/layout_automap.h"

#include "tests/support/tex_builder.h"
#include "tests/support/world_builder.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

constexpr int kCell = 32;
constexpr int kMaxCells = 32;
constexpr float kMargin = 8; // map pixels of transparent border round the layout
constexpr uint16_t kTileIgnored = 0x2;

float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// A tile's frame as the collision reads it: the rounded origin, the stored turn.
struct Frame {
    float originX, originY, c, s;
    bool flip;
    explicit Frame(const WorldTile& t)
        : originX(float(std::lround(t.originX))), originY(float(std::lround(t.originY))),
          c(float(std::lround(std::cos(t.angle) * 32767.0f)) / 32767.0f),
          s(float(std::lround(std::sin(t.angle) * 32767.0f)) / 32767.0f), flip(t.flipRows) {}
    void local(float x, float y, float& u, float& v) const {
        const float dx = x - originX, dy = y - originY;
        u = (dx * c + dy * s) * 0.25f;
        v = flip ? (dx * s - dy * c) * 0.25f : (dy * c - dx * s) * 0.25f;
    }
    void level(float u, float v, float& x, float& y) const {
        if (flip) v = -v;
        x = originX + 4 * (u * c - v * s);
        y = originY + 4 * (u * s + v * c);
    }
};

// The map: its centre in the world and its size in pixels.
struct Map {
    float centreX = 0, centreY = 0;
    int width = 0, height = 0;
    float pixelX(float x) const { return float(width) * 0.5f + (x - centreX) * kAutomapPixelsPerUnit; }
    float pixelY(float y) const { return float(height) * 0.5f + (centreY - y) * kAutomapPixelsPerUnit; }
    float worldX(float px) const { return centreX + (px - float(width) * 0.5f) / kAutomapPixelsPerUnit; }
    float worldY(float py) const { return centreY - (py - float(height) * 0.5f) / kAutomapPixelsPerUnit; }
};

// An even number of whole cells: the reach from the centre and the border on either side.
int sideFor(float reach) {
    const int cells = 2 * int(std::ceil((reach * kAutomapPixelsPerUnit + kMargin) / float(kCell)));
    return std::clamp(cells, 2, kMaxCells) * kCell;
}

} // namespace

std::vector<uint8_t> layoutAutomapImage(const std::vector<WorldTile>& tiles,
                                        const std::vector<WorldObjectDesc>& objects) {
    // The centre as the automap computes it: the objects' boxes with the origin.
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    for (const WorldObjectDesc& o : objects)
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], finiteOr0(o.boxMin[a]));
            hi[a] = std::max(hi[a], finiteOr0(o.boxMax[a]));
        }
    Map map;
    map.centreX = (lo[0] + hi[0]) / 2, map.centreY = (lo[1] + hi[1]) / 2;
    // The reach of everything drawn: the tiles' corners and the objects' boxes.
    float reachX = (hi[0] - lo[0]) / 2, reachY = (hi[1] - lo[1]) / 2;
    for (const WorldTile& t : tiles) {
        const Frame f(t);
        for (int corner = 0; corner < 4; ++corner) {
            float x, y;
            f.level(float(t.firstColumn + ((corner & 1) ? t.columns : 0)),
                    float(t.firstRow + ((corner & 2) ? t.rows : 0)), x, y);
            reachX = std::max(reachX, std::fabs(x - map.centreX));
            reachY = std::max(reachY, std::fabs(y - map.centreY));
        }
    }
    map.width = sideFor(reachX), map.height = sideFor(reachY);

    // Per pixel: no floor, floor at a height, or wall.
    constexpr int kNone = -100000, kWall = 100000;
    std::vector<int> ground(size_t(map.width * map.height), kNone);
    for (const WorldTile& t : tiles) {
        if ((t.flags & kTileIgnored) || t.columns <= 0 || t.rows <= 0) continue;
        const Frame f(t);
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (int corner = 0; corner < 4; ++corner) {
            float x, y;
            f.level(float(t.firstColumn + ((corner & 1) ? t.columns : 0)),
                    float(t.firstRow + ((corner & 2) ? t.rows : 0)), x, y);
            x0 = std::min(x0, map.pixelX(x)), x1 = std::max(x1, map.pixelX(x));
            y0 = std::min(y0, map.pixelY(y)), y1 = std::max(y1, map.pixelY(y));
        }
        const int px0 = std::max(0, int(std::floor(x0))), px1 = std::min(map.width - 1, int(std::ceil(x1)));
        const int py0 = std::max(0, int(std::floor(y0))), py1 = std::min(map.height - 1, int(std::ceil(y1)));
        // Floor: each pixel whose middle the tile's field holds.
        for (int py = py0; py <= py1; ++py)
            for (int px = px0; px <= px1; ++px) {
                float u, v;
                f.local(map.worldX(float(px) + 0.5f), map.worldY(float(py) + 0.5f), u, v);
                const int c = int(std::floor(u)) - t.firstColumn, r = int(std::floor(v)) - t.firstRow;
                if (c < 0 || r < 0 || c >= t.columns || r >= t.rows) continue;
                int& g = ground[size_t(py * map.width + px)];
                g = std::max(g, t.baseHeight + (t.samples[size_t(r * t.columns + c)] >> 4));
            }
        // Walls: the pixel under the middle of each wall sample, so that a wall one sample
        // thick still draws as an unbroken line.
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.columns; ++c) {
                if (!(t.samples[size_t(r * t.columns + c)] & 1)) continue;
                float x, y;
                f.level(float(t.firstColumn + c) + 0.5f, float(t.firstRow + r) + 0.5f, x, y);
                const int px = int(std::floor(map.pixelX(x))), py = int(std::floor(map.pixelY(y)));
                if (px >= 0 && py >= 0 && px < map.width && py < map.height) ground[size_t(py * map.width + px)] = kWall;
            }
    }

    TexDesc desc;
    desc.width = int16_t(map.width);
    desc.height = int16_t(map.height);
    desc.flags = kTexHasTexture | kTex32Bit | kTexBlended;
    desc.rgba.reserve(size_t(map.width * map.height * 4));
    for (const int g : ground) {
        if (g == kNone) {
            desc.rgba.insert(desc.rgba.end(), {0, 0, 0, 0});
        } else if (g == kWall) {
            desc.rgba.insert(desc.rgba.end(), std::begin(kAutomapWall), std::end(kAutomapWall));
        } else {
            // Higher ground a little lighter, lower a little darker.
            const float shade = 1.0f + float(std::clamp(g, -60, 60)) / 300.0f;
            for (int k = 0; k < 3; ++k)
                desc.rgba.push_back(uint8_t(std::clamp(std::lround(kAutomapFloor[k] * shade), 0L, 255L)));
            desc.rgba.push_back(kAutomapFloor[3]);
        }
    }
    return buildTexImage(desc);
}

} // namespace testsupport
