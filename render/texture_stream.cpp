#include "render/texture_stream.h"

#include "kot/system/bytes.h"
#include "render/tex_image.h"

namespace {

// A bounded bit reader: bits past the data read as 0.
struct BitReader {
    const uint8_t* data;
    size_t size;
    size_t start;

    uint32_t word(uint64_t index) const {
        const uint64_t at = start + index * 2;
        if (at + 2 > size) return 0;
        return KOT::loadU16LE(data + at);
    }
    // 16 bits from bit position p, first bit in bit 15.
    uint32_t peek16(uint64_t p) const {
        const uint64_t w = p / 16;
        const uint32_t both = (word(w) << 16) | word(w + 1);
        return (both >> (16 - (p % 16))) & 0xFFFF;
    }
};

struct Code {
    const uint8_t* header;
    int32_t count; // N
    int32_t first[kStreamCodeLengths];
    int32_t limit[kStreamCodeLengths];
    // Fast table by the top 8 bits: symbol and length, length 0 for the slow path.
    int16_t fastSymbol[256];
    uint8_t fastLength[256];

    // -1 for an index outside the table (decodes as texel 0).
    int32_t symbolAt(int64_t index) const {
        if (index < 0 || index >= count) return -1;
        return int16_t(KOT::loadU16LE(header + kStreamSymbolsAt + index * 2));
    }
};

bool loadCode(Code& c, const uint8_t* data, size_t size, const uint8_t* header) {
    const size_t at = size_t(header - data);
    c.header = header;
    const int32_t n = int32_t(KOT::loadU32LE(header + kStreamSymbolsAt - 4));
    if (n < 0 || n > 0x100000) return false;
    const size_t tables = size_t(kStreamSymbolsAt) + size_t(n) * 2;
    if (at + tables + 2 * 4 * kStreamCodeLengths > size) return false;
    c.count = n;
    for (int l = 0; l < kStreamCodeLengths; ++l) {
        c.first[l] = int32_t(KOT::loadU32LE(header + tables + 4 * l));
        c.limit[l] = int32_t(KOT::loadU32LE(header + tables + 72 + 4 * l));
    }
    for (int v = 0; v < 256; ++v) {
        c.fastLength[v] = 0;
        c.fastSymbol[v] = -1;
        for (int l = 1; l <= 8; ++l) {
            const int32_t code = v >> (8 - l);
            if (code <= c.limit[l]) {
                c.fastLength[v] = uint8_t(l);
                c.fastSymbol[v] = int16_t(c.symbolAt(int64_t(c.first[l]) + code));
                break;
            }
        }
    }
    return true;
}

// Reads one symbol at bit position p; returns the symbol (-1 bad) and the bits used.
int32_t readSymbol(const Code& c, const BitReader& bits, uint64_t p, int32_t& length) {
    const uint32_t w = bits.peek16(p);
    const uint32_t top = w >> 8;
    if (c.fastLength[top]) {
        length = c.fastLength[top];
        return c.fastSymbol[top];
    }
    int32_t l = 9;
    int32_t code = int32_t(w >> 7);
    while (code > c.limit[l]) {
        if (++l > kStreamMaxCodeLength) {
            length = kStreamMaxCodeLength; // codes stop at 16 bits
            return -1;
        }
        code = int32_t(w >> (16 - l));
    }
    length = l;
    return c.symbolAt(int64_t(c.first[l]) + code);
}

// Block-local copy distances of symbols 256..260 as (columns, rows) back.
constexpr int kCopyDx[5] = {1, 0, 1, -1, 2};
constexpr int kCopyDy[5] = {0, 1, 1, 1, 0};

void decodeBlock(const Code& c, const BitReader& bits, uint8_t block[256]) {
    uint64_t p = 0;
    uint8_t previous = 0;
    for (int i = 0; i < 256; ++i) {
        int32_t length = 0;
        const int32_t s = readSymbol(c, bits, p, length);
        p += uint64_t(length);
        uint8_t texel = 0;
        if (s >= 0 && s < 256) {
            texel = uint8_t(s);
        } else if (s >= 256 && s <= 260) {
            const int col = i % 16 - kCopyDx[s - 256], row = i / 16 - kCopyDy[s - 256];
            if (col >= 0 && col < 16 && row >= 0) texel = block[row * 16 + col];
        } else if (s >= 261 && s <= kStreamLastSymbol) {
            texel = c.header[kStreamPaletteBytes + previous * 8 + (s - 261)];
        }
        block[i] = texel;
        previous = texel;
    }
}

} // namespace

int32_t streamStagingPitch(int32_t width) {
    const int32_t p = pow2Ceil(width);
    return p < 64 ? 64 : p;
}

int32_t streamStagingSize(int32_t width, int32_t height) {
    return streamStagingPitch(width) * pow2Ceil(height);
}

const uint8_t* streamHeaderOf(const uint8_t* data, size_t size, uint32_t streamOffset) {
    if (!data || uint64_t(streamOffset) + 4 > size) return nullptr;
    const uint32_t at = KOT::loadU32LE(data + streamOffset);
    if (uint64_t(at) + kStreamSymbolsAt > size) return nullptr;
    return data + at;
}

bool decodeTextureStream(const uint8_t* data, size_t size, uint32_t streamOffset,
                         uint8_t* staging, int32_t pitch, int32_t rows) {
    const uint8_t* header = streamHeaderOf(data, size, streamOffset);
    if (!header) return false;
    Code code;
    if (!loadCode(code, data, size, header)) return false;
    uint64_t at = uint64_t(streamOffset) + 4;
    uint8_t block[256];
    for (;;) {
        if (at + 4 > size) return false; // no end record
        const int8_t x0 = int8_t(data[at]), y0 = int8_t(data[at + 1]);
        const int8_t x1 = int8_t(data[at + 2]), y1 = int8_t(data[at + 3]);
        at += 4;
        if (uint8_t(x0) == 0xFF) return true;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (at + 4 > size) return false;
                const uint32_t bitsAt = KOT::loadU32LE(data + at);
                at += 4;
                if (x < 0 || y < 0) continue;
                const int32_t left = x * kStreamBlockSide, top = y * kStreamBlockSide;
                if (left >= pitch || top >= rows) continue; // clipped to the image
                decodeBlock(code, BitReader{data, size, bitsAt}, block);
                for (int r = 0; r < 16 && top + r < rows; ++r)
                    for (int col = 0; col < 16 && left + col < pitch; ++col)
                        staging[size_t(top + r) * size_t(pitch) + size_t(left + col)] =
                            block[r * 16 + col];
            }
        }
    }
}
