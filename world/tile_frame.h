#pragma once
// A floor tile of a fixed-up world read once into plain numbers: its frame (origin, turn,
// row direction), base height and height field. Samples lie on a 4-unit grid in the frame.
#include "world/world_block.h"

#include <cmath>
#include <cstdint>

struct TileFrame {
    float originX, originY, c, s;
    bool flip;
    float base;
    const uint8_t* samples;
    int32_t firstColumn, firstRow, columns, rows;
    float lowest, highest; // above the base

    explicit TileFrame(uint8_t* tile) {
        using namespace world;
        originX = i16(tile + FloorTile::OriginX);
        originY = i16(tile + FloorTile::OriginY);
        c = i16(tile + FloorTile::Cos) / 32767.0f;
        s = i16(tile + FloorTile::Sin) / 32767.0f;
        flip = (u16(tile + FloorTile::Flags) & FloorTile::FlipRows) != 0;
        base = i16(tile + FloorTile::BaseHeight);
        const uint8_t* field = heightFieldOf(tile);
        firstColumn = i32(field + HeightField::FirstColumn);
        firstRow = i32(field + HeightField::FirstRow);
        columns = i32(field + HeightField::Columns);
        rows = i32(field + HeightField::Rows);
        lowest = i16(field + HeightField::Lowest);
        highest = i16(field + HeightField::Highest);
        samples = field + HeightField::Samples;
    }
    // Column (u) and row (v) coordinates of a level point, in samples.
    void local(float x, float y, float& u, float& v) const {
        const float dx = x - originX, dy = y - originY;
        u = (dx * c + dy * s) * 0.25f;
        v = flip ? (dx * s - dy * c) * 0.25f : (dy * c - dx * s) * 0.25f;
    }
    // A direction of travel in the frame.
    void localDirection(float dx, float dy, float& du, float& dv) const {
        du = dx * c + dy * s;
        dv = flip ? dx * s - dy * c : dy * c - dx * s;
    }
    // The level point of sample coordinates (u, v).
    void level(float u, float v, float& x, float& y) const {
        if (flip) v = -v;
        x = originX + 4 * (u * c - v * s);
        y = originY + 4 * (u * s + v * c);
    }
    // The raw sample at absolute sample column and row, both inside the field.
    int16_t sample(int32_t column, int32_t row) const {
        return world::i16(samples + (int64_t(row - firstRow) * columns + (column - firstColumn)) * 2);
    }
    // The sample index holding coordinate u (floor(u)), false outside the field or for NaN.
    static bool cellIndex(float u, int32_t first, int32_t count, int32_t& index) {
        if (!(u >= float(first) && u < float(int64_t(first) + count))) return false;
        index = static_cast<int32_t>(std::floor(u));
        if (index >= first + count) index = first + count - 1; // float rounding at the edge
        return true;
    }
    // Sample columns (or rows) floor(lo) - pad .. floor(hi) + pad + 1 clipped to the field;
    // false when nothing is left (or for NaN).
    static bool scanRange(float lo, float hi, int32_t pad, int32_t first, int32_t count, int32_t& from,
                          int32_t& to) {
        if (!(lo <= hi) || count <= 0) return false;
        const double a = std::floor(double(lo)) - pad, b = std::floor(double(hi)) + pad + 1;
        const double fieldEnd = double(first) + count - 1;
        if (b < first || a > fieldEnd) return false;
        from = static_cast<int32_t>(a < first ? first : a);
        to = static_cast<int32_t>(b > fieldEnd ? fieldEnd : b);
        return from <= to;
    }
    // The sample window of the frame box uLo..uHi x vLo..vHi: scanRange on both axes; false
    // when either misses the field.
    bool scanWindow(float uLo, float uHi, float vLo, float vHi, int32_t pad, int32_t& c0,
                    int32_t& c1, int32_t& r0, int32_t& r1) const {
        return scanRange(uLo, uHi, pad, firstColumn, columns, c0, c1) &&
               scanRange(vLo, vHi, pad, firstRow, rows, r0, r1);
    }
};

// Whole samples of a radius (ceil), kept to a range any field can use.
inline int32_t samplePad(float radiusInSamples) {
    if (!(radiusInSamples > 0)) return 0;
    return radiusInSamples > 1e6f ? 1000000 : static_cast<int32_t>(std::ceil(radiusInSamples));
}
