#include "gfx/texel_convert.h"

#include "gfx/texture_format.h"
#include "kot/system/assert.h"

#include <squish.h>

#include <bit>
#include <cstring>

namespace {

// The mask's bits from the third lowest up, as a step: adding it to a masked coordinate
// advances that coordinate by 4 (0 when the mask has no third bit).
uint32_t stepOfFour(uint32_t mask) {
    mask &= mask - 1;
    mask &= mask - 1;
    return mask & (~mask + 1);
}

// A level of at least 4 x 4 texels in 4 x 4 tiles: a tile is 16 consecutive texels (the
// index's low bits are x0 y0 x1 y1), and each of its rows two pairs of neighbours, at tile
// indices 2y0 + 8y1 and 4 more. The tiles' origins advance as the texels do, four at a time.
template <uint32_t B>
void unswizzleTiles(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                    uint32_t dstPitch, uint32_t xMask, uint32_t yMask) {
    const uint32_t xStep = stepOfFour(xMask), yStep = stepOfFour(yMask);
    uint32_t y = 0;
    for (uint32_t row = 0; row < height; row += 4) {
        uint32_t x = 0;
        for (uint32_t col = 0; col < width; col += 4) {
            const uint8_t* tile = src + size_t(x | y) * B;
            uint8_t* out = dst + size_t(row) * dstPitch + size_t(col) * B;
            for (uint32_t r = 0; r < 4; ++r) {
                const uint32_t first = ((r & 1) << 1) | ((r & 2) << 2);
                std::memcpy(out + size_t(r) * dstPitch, tile + first * B, 2 * B);
                std::memcpy(out + size_t(r) * dstPitch + 2 * B, tile + (first + 4) * B, 2 * B);
            }
            x = ((x | ~xMask) + xStep) & xMask;
        }
        y = ((y | ~yMask) + yStep) & yMask;
    }
}

} // namespace

void unswizzle(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
               uint32_t dstPitch, uint32_t bytesPerTexel) {
    KOT_ASSERT_TEXT(std::has_single_bit(width) && std::has_single_bit(height),
                    "swizzled level sizes are powers of two");
    uint32_t xMask = 0, yMask = 0, bit = 1;
    for (uint32_t i = 1; i < width || i < height; i <<= 1) {
        if (i < width) xMask |= bit, bit <<= 1;
        if (i < height) yMask |= bit, bit <<= 1;
    }
    if (width >= 4 && height >= 4) {
        switch (bytesPerTexel) {
        case 1: return unswizzleTiles<1>(src, width, height, dst, dstPitch, xMask, yMask);
        case 2: return unswizzleTiles<2>(src, width, height, dst, dstPitch, xMask, yMask);
        case 4: return unswizzleTiles<4>(src, width, height, dst, dstPitch, xMask, yMask);
        default: break;
        }
    }
    uint32_t y = 0;
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* out = dst + size_t(row) * dstPitch;
        uint32_t x = 0;
        switch (bytesPerTexel) {
        case 1:
            for (uint32_t col = 0; col < width; ++col) {
                out[col] = src[x | y];
                x = (x - xMask) & xMask;
            }
            break;
        case 2:
            for (uint32_t col = 0; col < width; ++col) {
                std::memcpy(out + 2 * col, src + 2 * size_t(x | y), 2);
                x = (x - xMask) & xMask;
            }
            break;
        case 4:
            for (uint32_t col = 0; col < width; ++col) {
                std::memcpy(out + 4 * col, src + 4 * size_t(x | y), 4);
                x = (x - xMask) & xMask;
            }
            break;
        default:
            for (uint32_t col = 0; col < width; ++col) {
                std::memcpy(out + size_t(bytesPerTexel) * col,
                            src + size_t(bytesPerTexel) * (x | y), bytesPerTexel);
                x = (x - xMask) & xMask;
            }
            break;
        }
        y = (y - yMask) & yMask;
    }
}

void expandAL44(const uint8_t* src, size_t count, uint8_t* dst) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = src[i];
        dst[2 * i] = uint8_t((b & 15) * 17);
        dst[2 * i + 1] = uint8_t((b >> 4) * 17);
    }
}

void rotate4444(const uint8_t* src, size_t count, uint8_t* dst) {
    // Unrolled so that the vector loop moves 64 bytes a round.
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, src + 2 * i, 2);
        v = uint16_t(v << 4 | v >> 12);
        std::memcpy(dst + 2 * i, &v, 2);
    }
}

void swapRedBlue(uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t* t = data + 4 * i;
        const uint8_t r = t[2];
        t[2] = t[0];
        t[0] = r;
    }
}

void makeOpaque(uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) data[4 * i + 3] = 255;
}

void rotateRight8(uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, data + 4 * i, 4);
        v = std::rotr(v, 8);
        std::memcpy(data + 4 * i, &v, 4);
    }
}

void expandPalette(const uint8_t* indices, size_t count, const uint8_t* palette, uint8_t* dst) {
    // Eight indices read as one word and their colours written two to a word. A byte index can
    // only name one of the 256 entries, so none is checked.
    auto colour = [palette](uint64_t index) {
        uint32_t c;
        std::memcpy(&c, palette + 4 * (index & 0xFF), 4);
        return uint64_t(c);
    };
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, indices + i, 8);
        for (int k = 0; k < 4; ++k) {
            const uint64_t pair = colour(eight >> (16 * k)) | colour(eight >> (16 * k + 8)) << 32;
            std::memcpy(dst + 4 * i + 8 * k, &pair, 8);
        }
    }
    for (; i < count; ++i) std::memcpy(dst + 4 * i, palette + 4 * size_t(indices[i]), 4);
}

bool decodeDxtLevel(uint32_t format, const uint8_t* blocks, size_t blockBytes, uint32_t width,
                    uint32_t height, uint8_t* rgba) {
    int flags;
    switch (format) {
    case kFormatDxt1: flags = squish::kDxt1; break;
    case kFormatDxt3: flags = squish::kDxt3; break;
    case kFormatDxt5: flags = squish::kDxt5; break;
    default: return false;
    }
    if (width == 0 || height == 0 || blockBytes < levelByteSize(format, width, height))
        return false;
    squish::DecompressImage(rgba, int(width), int(height), blocks, flags);
    return true;
}

// The packings read each texel as one little-endian word (R lowest, A highest) and write its
// 16-bit form in place, two bytes behind where it was read. Eight texels at a time go through
// local arrays, so the pass over a chunk is free of the overlap and vectorises; the chunk's
// words are all read before any of its results is written.
namespace {

template <typename Pack> void packTexels(uint8_t* data, size_t count, Pack pack) {
    constexpr size_t kChunk = 8;
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        uint32_t words[kChunk];
        uint16_t packed[kChunk];
        std::memcpy(words, data + 4 * i, sizeof words);
        for (size_t k = 0; k < kChunk; ++k) packed[k] = pack(words[k]);
        std::memcpy(data + 2 * i, packed, sizeof packed);
    }
    for (; i < count; ++i) {
        uint32_t word;
        std::memcpy(&word, data + 4 * i, 4);
        const uint16_t v = pack(word);
        std::memcpy(data + 2 * i, &v, 2);
    }
}

} // namespace

void rgbaTo565(uint8_t* data, size_t count) {
    packTexels(data, count, [](uint32_t t) {
        return uint16_t((t & 0xF8) << 8 | (t >> 5 & 0x7E0) | (t >> 19 & 0x1F));
    });
}

void rgbaTo5551(uint8_t* data, size_t count) {
    packTexels(data, count, [](uint32_t t) {
        return uint16_t((t & 0xF8) << 8 | (t >> 5 & 0x7C0) | (t >> 18 & 0x3E) | t >> 31);
    });
}

void rgbaTo4444(uint8_t* data, size_t count) {
    packTexels(data, count, [](uint32_t t) {
        return uint16_t((t & 0xF0) << 8 | (t >> 4 & 0xF00) | (t >> 16 & 0xF0) | (t >> 28 & 0xF));
    });
}

namespace {

// The two source rows (or columns) of destination row i: 2i and 2i + 1, clamped to the
// source; a direction not halved (one texel wide) uses its one twice.
struct SourcePair {
    uint32_t first, second;
};
SourcePair sourcePair(uint32_t i, uint32_t srcSize, uint32_t size) {
    const uint32_t first = 2 * i < srcSize ? 2 * i : srcSize - 1;
    return {first, (size == srcSize || first + 1 >= srcSize) ? first : first + 1};
}

// The two source rows of destination row y (the same row twice where the source has one).
struct SourceRows {
    const uint8_t* first;
    const uint8_t* second;
};
SourceRows sourceRows(const uint8_t* src, size_t srcPitch, uint32_t y, uint32_t srcHeight,
                      uint32_t height) {
    const SourcePair rows = sourcePair(y, srcHeight, height);
    return {src + rows.first * srcPitch, src + rows.second * srcPitch};
}

// Runs `average(dst, a, b, c, d)` over every destination texel with the four source texels
// (byte pointers) of its 2 x 2 square.
template <uint32_t Bytes, typename Average>
void boxFilterWith(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                   uint32_t width, uint32_t height, Average average) {
    const size_t srcPitch = size_t(srcWidth) * Bytes;
    for (uint32_t y = 0; y < height; ++y) {
        const auto [row0, row1] = sourceRows(src, srcPitch, y, srcHeight, height);
        uint8_t* out = dst + size_t(y) * width * Bytes;
        for (uint32_t x = 0; x < width; ++x) {
            const SourcePair cols = sourcePair(x, srcWidth, width);
            average(out + size_t(x) * Bytes, row0 + size_t(cols.first) * Bytes,
                    row0 + size_t(cols.second) * Bytes, row1 + size_t(cols.first) * Bytes,
                    row1 + size_t(cols.second) * Bytes);
        }
    }
}

// As boxFilterWith for texels that fit a 32-bit word, with `average(a, b, c, d)` on the
// words. When every destination texel's square has two columns (the source at least twice as
// wide), a row is one branch-free loop over the pairs, which the compiler vectorises.
template <typename Word, typename Average>
void boxFilterWords(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                    uint32_t width, uint32_t height, Average average) {
    constexpr size_t B = sizeof(Word);
    auto one = [&](uint8_t* o, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                   const uint8_t* d) {
        Word wa, wb, wc, wd;
        std::memcpy(&wa, a, B);
        std::memcpy(&wb, b, B);
        std::memcpy(&wc, c, B);
        std::memcpy(&wd, d, B);
        const Word r = Word(average(wa, wb, wc, wd));
        std::memcpy(o, &r, B);
    };
    if (size_t(width) * 2 > srcWidth)
        return boxFilterWith<B>(src, srcWidth, srcHeight, dst, width, height, one);
    const size_t srcPitch = size_t(srcWidth) * B;
    for (uint32_t y = 0; y < height; ++y) {
        const auto [row0, row1] = sourceRows(src, srcPitch, y, srcHeight, height);
        uint8_t* out = dst + size_t(y) * width * B;
        for (size_t x = 0; x < width; ++x)
            one(out + B * x, row0 + 2 * B * x, row0 + 2 * B * x + B, row1 + 2 * B * x,
                row1 + 2 * B * x + B);
    }
}

// The four bytes of 32-bit texels averaged each on its own, two at a time in the 16-bit lanes
// of a word (a lane's sum of four bytes needs 10 bits).
constexpr auto averageBytesOfWords = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    constexpr uint32_t m = 0x00FF00FF;
    const uint32_t even = (a & m) + (b & m) + (c & m) + (d & m);
    const uint32_t odd = (a >> 8 & m) + (b >> 8 & m) + (c >> 8 & m) + (d >> 8 & m);
    return (even >> 2 & m) | (odd << 6 & ~m);
};

// Averages 16-bit texels field by field, all fields at once. The masks split the fields into
// two sets in which each field has at least two clear bits above it (above the top field, the
// word's upper half): room for the carries of a sum of four and for the shift that divides it,
// so one sum per set suffices.
template <uint32_t SetA, uint32_t SetB> struct FieldAverage {
    static_assert((SetA & SetB) == 0 && (SetA | SetB) == 0xFFFF);
    uint32_t operator()(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const {
        const uint32_t sa = (a & SetA) + (b & SetA) + (c & SetA) + (d & SetA);
        const uint32_t sb = (a & SetB) + (b & SetB) + (c & SetB) + (d & SetB);
        return (sa >> 2 & SetA) | (sb >> 2 & SetB);
    }
};

} // namespace

void boxFilter8(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t w,
                uint32_t h) {
    boxFilterWith<1>(src, sw, sh, dst, w, h,
                     [](uint8_t* o, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                        const uint8_t* d) { o[0] = uint8_t((a[0] + b[0] + c[0] + d[0]) >> 2); });
}

void boxFilterNibbles(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t w,
                      uint32_t h) {
    boxFilterWith<1>(src, sw, sh, dst, w, h,
                     [](uint8_t* o, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                        const uint8_t* d) {
                         const int lo = ((a[0] & 15) + (b[0] & 15) + (c[0] & 15) + (d[0] & 15)) >> 2;
                         const int hi = ((a[0] >> 4) + (b[0] >> 4) + (c[0] >> 4) + (d[0] >> 4)) >> 2;
                         o[0] = uint8_t(hi << 4 | lo);
                     });
}

void boxFilter16Bytes(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t w,
                      uint32_t h) {
    boxFilterWords<uint16_t>(src, sw, sh, dst, w, h, FieldAverage<0x00FF, 0xFF00>{});
}

void boxFilter32(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t w,
                 uint32_t h) {
    boxFilterWords<uint32_t>(src, sw, sh, dst, w, h, averageBytesOfWords);
}

void boxFilter565(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t w,
                  uint32_t h) {
    // Red and blue, then green.
    boxFilterWords<uint16_t>(src, sw, sh, dst, w, h, FieldAverage<0xF81F, 0x07E0>{});
}

void boxFilter5551(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t w,
                   uint32_t h) {
    // Red and blue, then green and alpha. The one-bit alpha stays set only when all four
    // texels have it: sum >> 2 of four bits.
    boxFilterWords<uint16_t>(src, sw, sh, dst, w, h, FieldAverage<0xF83E, 0x07C1>{});
}

void boxFilter4444(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t w,
                   uint32_t h) {
    // Alternate nibbles.
    boxFilterWords<uint16_t>(src, sw, sh, dst, w, h, FieldAverage<0xF0F0, 0x0F0F>{});
}

bool boxFilterLevel(uint32_t format, const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight,
                    uint8_t* dst) {
    const uint32_t w = srcWidth > 1 ? srcWidth / 2 : 1;
    const uint32_t h = srcHeight > 1 ? srcHeight / 2 : 1;
    if (srcWidth == 0 || srcHeight == 0) return false;
    switch (format) {
    case 0: case 19: case 25: case 31:
        boxFilter8(src, srcWidth, srcHeight, dst, w, h);
        return true;
    case 1: case 27:
        boxFilterNibbles(src, srcWidth, srcHeight, dst, w, h);
        return true;
    case 26: case 32:
        boxFilter16Bytes(src, srcWidth, srcHeight, dst, w, h);
        return true;
    case 6: case 7: case 18: case 30: case 58: case 63: case 129:
        boxFilter32(src, srcWidth, srcHeight, dst, w, h);
        return true;
    case 82: case 210:
        boxFilter565(src, srcWidth, srcHeight, dst, w, h);
        return true;
    case 81: case 209:
        boxFilter5551(src, srcWidth, srcHeight, dst, w, h);
        return true;
    case 80: case 208:
        boxFilter4444(src, srcWidth, srcHeight, dst, w, h);
        return true;
    default:
        return false;
    }
}

namespace {

// Smallest and largest of every `stride`-th byte starting at `first`, transformed.
template <typename Alpha>
void scanAlpha(const uint8_t* data, size_t count, size_t stride, size_t first, Alpha alpha,
               uint32_t& lo, uint32_t& hi) {
    uint8_t mn = 255, mx = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t a = alpha(data[i * stride + first]);
        mn = a < mn ? a : mn;
        mx = a > mx ? a : mx;
    }
    lo = mn;
    hi = mx;
}

} // namespace

void alphaRange(const uint8_t* data, uint32_t format, uint32_t width, uint32_t height,
                uint32_t& minimum, uint32_t& maximum) {
    const size_t count = size_t(width) * height;
    if (count == 0) {
        minimum = 255;
        maximum = 0;
        return;
    }
    auto same = [](uint8_t b) { return b; };
    switch (format) {
    case 1: case 27:
        scanAlpha(data, count, 1, 0, [](uint8_t b) { return uint8_t((b >> 4) * 17); }, minimum,
                  maximum);
        return;
    case 6: case 18: case 58: case 63:
        scanAlpha(data, count, 4, 3, same, minimum, maximum);
        return;
    case 25: case 31:
        scanAlpha(data, count, 1, 0, same, minimum, maximum);
        return;
    case 26: case 32:
        scanAlpha(data, count, 2, 1, same, minimum, maximum);
        return;
    default:
        minimum = formatHasAlpha(format) ? 0 : 255;
        maximum = 255;
        return;
    }
}
