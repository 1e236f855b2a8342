/*
 * Decodes streamed 8-bit images built from 16 x 16 texel blocks, each holding 256 palette indices
 * as canonical prefix codes. decodeStreamedImage reads the header offset and builds the code
 * tables, including a 256-entry lookup for codes of up to 8 bits. It then walks rectangles of
 * blocks, decodes each block's bit stream into a 256-byte buffer and copies the part that fits
 * into staging. Symbols below 256 are literal indices, 256 to 260 copy an earlier texel of the
 * block, and 261 to 268 pick from the previous texel's successor row. pow2Size and
 * streamedStagingSize size the staging buffer, and boostedPaletteEntry converts palette entries.
 */
#include "render/interim/texture_stream.h"

#include "kot/system/bytes.h"

#include <algorithm>

namespace {

constexpr int32_t kMaxCodeLength = 16;

struct Stream {
    const uint8_t* bytes;
    size_t size;
    // True when n bytes starting at `at` lie inside the buffer; comparing n with size - at avoids
    // the overflow that at + n could cause.
    bool has(int64_t at, int64_t n) const { return at >= 0 && n >= 0 && uint64_t(at) <= size && uint64_t(n) <= size - uint64_t(at); }
    int32_t i32(int64_t at) const { return static_cast<int32_t>(KOT::loadU32LE(bytes + at)); }
};

struct Codes {
    const uint8_t* symbols;
    int32_t count;
    // Indexed by code length, of which 1 to 16 are used: first[len] plus a code gives its symbol
    // index, and limit[len] is the largest code of that length.
    int32_t first[18];
    int32_t limit[18];
    int16_t fastSymbol[256];
    int8_t fastLength[256]; // 0: slow path
};

} // namespace

int32_t pow2Size(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

int32_t streamedStagingSize(int32_t width, int32_t height) {
    // For example 40 x 30 gives max(64, 64) * 32 = 2048, and 10 x 10 gives max(64, 16) * 16 =
    // 1024.
    return std::max(64, pow2Size(width)) * pow2Size(height);
}

uint32_t boostedPaletteEntry(const uint8_t* rgba) {
    const float mean = (float(rgba[0]) + float(rgba[1]) + float(rgba[2])) * 0.33333334f;
    uint32_t c[3];
    for (int k = 0; k < 3; ++k) {
        // Pushes each channel 30% further from the grey mean, and the 0.5 rounds. For (200, 100,
        // 0) the mean is 100: red 230.5 becomes 230, green 100.5 becomes 100, and blue -29.5
        // clamps to 0.
        const float v = (float(rgba[k]) - mean) * 1.3f + mean + 0.5f;
        const int32_t t = v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int32_t>(v);
        c[k] = static_cast<uint32_t>(t);
    }
    return uint32_t(rgba[3]) << 24 | c[0] << 16 | c[1] << 8 | c[2];
}

int64_t decodeStreamedImage(const uint8_t* bytes, size_t size, size_t base, size_t streamAt, uint8_t* staging,
                            int32_t pitch, int32_t rows) {
    const Stream s{bytes, size};
    const int64_t b = static_cast<int64_t>(base);
    int64_t at = static_cast<int64_t>(streamAt);
    if (!s.has(at, 4)) return -1;
    // The stream's first word is the header's offset from base.
    const int64_t header = b + s.i32(at);
    at += 4;
    if (!s.has(header, kStreamHeaderSymbols)) return -1;
    Codes codes;
    codes.count = s.i32(header + kStreamHeaderSymbolCount);
    // The symbol table holds 2 bytes per symbol and is followed by 144 bytes: the first and limit
    // tables of 18 four-byte words each.
    if (codes.count < 0 || !s.has(header + kStreamHeaderSymbols, int64_t(codes.count) * 2 + 144)) return -1;
    codes.symbols = bytes + header + kStreamHeaderSymbols;
    const int64_t tables = header + kStreamHeaderSymbols + int64_t(codes.count) * 2;
    for (int k = 0; k < 18; ++k) {
        codes.first[k] = s.i32(tables + k * 4);
        codes.limit[k] = s.i32(tables + 72 + k * 4);
    }
    auto symbolAt = [&](int32_t length, int32_t code, int32_t& symbol) {
        const int64_t index = int64_t(codes.first[length]) + code;
        if (index < 0 || index >= codes.count) return false;
        symbol = static_cast<int16_t>(KOT::loadU16LE(codes.symbols + index * 2));
        return true;
    };
    // For each 8-bit prefix this finds the shortest length whose code (the prefix's top bits) is
    // within that length's limit. If the symbol lookup fails, fastLength stays 0 and the slow path
    // decides.
    for (int32_t v = 0; v < 256; ++v) {
        codes.fastLength[v] = 0;
        for (int32_t length = 1; length <= 8; ++length) {
            const int32_t code = v >> (8 - length);
            if (code <= codes.limit[length]) {
                int32_t symbol;
                if (symbolAt(length, code, symbol)) {
                    codes.fastSymbol[v] = static_cast<int16_t>(symbol);
                    codes.fastLength[v] = static_cast<int8_t>(length);
                }
                break;
            }
        }
    }
    // The successor table spans 1024 to 3071 inside the header, which the 3076-byte check already
    // covered: 256 rows of 8 entries, indexed by previous * 8.
    const uint8_t* successors = bytes + header + kStreamHeaderSuccessors;

    while (true) {
        if (!s.has(at, 4)) return -1;
        // Each rectangle is four signed bytes x0, y0, x1, y1 in block units; an x0 of -1 ends the
        // list.
        const int32_t x0 = int8_t(bytes[at]), y0 = int8_t(bytes[at + 1]);
        const int32_t x1 = int8_t(bytes[at + 2]), y1 = int8_t(bytes[at + 3]);
        at += 4;
        if (x0 == -1) break;
        if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0) return -1;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                if (!s.has(at, 4)) return -1;
                // Each block of the rectangle has its own 4-byte bit-stream offset from base, read
                // row by row.
                const int64_t bits = b + s.i32(at);
                at += 4;
                if (x * 16 >= pitch || y * 16 >= rows) return -1; // wholly outside the texture
                if (bits < 0 || uint64_t(bits) > size) return -1;
                // Counts the bits in the whole 16-bit words from `bits` to the end; words past
                // that read as 0.
                const uint64_t available = (size - uint64_t(bits)) / 2 * 16; // whole words
                auto word = [&](uint64_t w) -> uint32_t {
                    return w * 16 < available ? KOT::loadU16LE(bytes + bits + w * 2) : 0;
                };
                uint8_t block[256];
                uint64_t p = 0;
                int32_t previous = 0;
                for (int32_t t = 0; t < 256; ++t) {
                    // Two words form a 32-bit window from which the 16 bits starting at bit p are
                    // taken most significant first; for p = 20 these are words 1 and 2, shifted
                    // right by 12.
                    const uint32_t pair = word(p / 16) << 16 | word(p / 16 + 1);
                    const uint32_t w = (pair >> (16 - p % 16)) & 0xFFFF;
                    int32_t symbol, length = codes.fastLength[w >> 8];
                    if (length) {
                        symbol = codes.fastSymbol[w >> 8];
                    } else {
                        // Codes longer than 8 bits grow one bit at a time until the code falls
                        // within that length's limit; past 16 bits the stream is refused.
                        length = 9;
                        int32_t c = static_cast<int32_t>(w >> 7);
                        while (c > codes.limit[length]) {
                            if (++length > kMaxCodeLength) return -1;
                            c = static_cast<int32_t>(w >> (16 - length));
                        }
                        if (!symbolAt(length, c, symbol)) return -1;
                    }
                    p += uint64_t(length);
                    // A code that ends beyond the available bits refuses the stream.
                    if (p > available) return -1;
                    int32_t texel = 0;
                    // Distances back in raster order within the 16-wide block: left, above,
                    // above-left, above-right, two left.
                    static const int32_t kCopyDistance[5] = {1, 16, 17, 15, 2};
                    if (symbol >= 0 && symbol < 256) {
                        texel = symbol;
                    } else if (symbol >= 256 && symbol <= 260) {
                        const int32_t from = t - kCopyDistance[symbol - 256];
                        texel = from >= 0 ? block[from] : 0; // before the block: index 0
                    } else if (symbol >= 261 && symbol <= 268) {
                        // previous is the last texel decoded in this block and starts at 0 for
                        // each block.
                        texel = successors[previous * 8 + (symbol - 261)];
                    } else {
                        return -1;
                    }
                    block[t] = static_cast<uint8_t>(texel);
                    previous = texel;
                }
                // A block may overhang a texture smaller than 16 texels: only what lies inside.
                const int32_t width = std::min(16, pitch - x * 16), height = std::min(16, rows - y * 16);
                // Block row r lands on staging row y * 16 + r at column x * 16, with rows pitch
                // bytes apart.
                for (int32_t r = 0; r < height; ++r)
                    std::copy(block + r * 16, block + r * 16 + width, staging + int64_t(y * 16 + r) * pitch + x * 16);
            }
    }
    // The header offset is absolute, with base already added.
    return header;
}
