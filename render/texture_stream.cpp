#include "render/texture_stream.h"

#include "kot/system/bytes.h"
#include "render/tex_image.h"

#include <algorithm>
#include <cstring>

namespace {

// Bits of the code looked up at once; longer codes take the slow path.
constexpr int kTableBits = 10;

// The decoder's scratch bytes: every texel is one load from here. A literal reads an identity
// table, an odd symbol a zero byte, a successor the successor table copied in, and a copy the
// block itself, which sits in rows of 32 with two zero columns on its left, fourteen on its
// right and a zero row above it, so that a copy from outside the block reads 0.
constexpr int kIdentityAt = 0;
constexpr int kZeroAt = 256;
constexpr int kSuccessorsAt = 264;
constexpr int kBlockAt = kSuccessorsAt + kStreamSuccessorBytes;
constexpr int kBlockStride = 32;
constexpr int kScratchBytes = kBlockAt + kBlockStride * (kStreamBlockSide + 1);

// Where texel (row, col) of the block lies in the scratch bytes, less kBlockAt.
constexpr uint32_t blockPosition(int row, int col) {
    return uint32_t((row + 1) * kBlockStride + col + 2);
}

// A decoded symbol as the load of its texel: scratch[offset + (position & positionMask) +
// ((previous texel x 8) & previousMask)], and the bits its code takes.
struct SymbolOp {
    uint16_t offset;
    uint16_t positionMask;
    uint16_t previousMask;
    uint16_t length;
};

// Symbols 256..260 copy from this many positions back (left, above, above-left, above-right,
// two left).
constexpr uint16_t kCopyBack[5] = {1, kBlockStride, kBlockStride + 1, kBlockStride - 1, 2};

SymbolOp opOfSymbol(int32_t s, int32_t length) {
    const uint16_t bits = uint16_t(length);
    if (s >= 0 && s < 256) return SymbolOp{uint16_t(kIdentityAt + s), 0, 0, bits};
    if (s >= 256 && s <= 260)
        return SymbolOp{uint16_t(kBlockAt - kCopyBack[s - 256]), 0xFFFF, 0, bits};
    if (s >= 261 && s <= kStreamLastSymbol)
        return SymbolOp{uint16_t(kSuccessorsAt + (s - 261)), 0, 0xFFFF, bits};
    return SymbolOp{uint16_t(kZeroAt), 0, 0, bits}; // outside the table or no symbol
}

struct Code {
    const uint8_t* header;
    int32_t count; // N
    int32_t first[kStreamCodeLengths];
    int32_t limit[kStreamCodeLengths];
    // By the top kTableBits bits: the op of the shortest code they start, length 0 when the
    // code is longer.
    SymbolOp table[1 << kTableBits];

    // -1 for an index outside the table (decodes as texel 0).
    int32_t symbolAt(int64_t index) const {
        if (index < 0 || index >= count) return -1;
        return int16_t(KOT::loadU16LE(header + kStreamSymbolsAt + index * 2));
    }

    // The code at the top of a 16-bit window longer than the table: the first length from
    // kTableBits + 1 whose code is within its limit; none up to 16 bits reads 16 bits and
    // decodes as texel 0.
    SymbolOp slowOp(uint32_t window) const {
        for (int l = kTableBits + 1; l <= kStreamMaxCodeLength; ++l) {
            const int32_t code = int32_t(window >> (16 - l));
            if (code <= limit[l]) return opOfSymbol(symbolAt(int64_t(first[l]) + code), l);
        }
        return opOfSymbol(-1, kStreamMaxCodeLength);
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
    // A prefix v takes the shortest length l whose code (v's top l bits) is within limit[l];
    // the prefixes within limit[l] are those below (limit[l] + 1) << (kTableBits - l), so each
    // length fills the range from where the shorter ones stopped up to its own bound.
    constexpr int64_t kEntries = int64_t(1) << kTableBits;
    int64_t filled = 0;
    for (int l = 1; l <= kTableBits && filled < kEntries; ++l) {
        int64_t bound = (int64_t(c.limit[l]) + 1) * (int64_t(1) << (kTableBits - l));
        if (bound > kEntries) bound = kEntries;
        while (filled < bound) { // one code at a time: it covers 1 << (kTableBits - l) prefixes
            const int64_t code = filled >> (kTableBits - l);
            const SymbolOp op = opOfSymbol(c.symbolAt(int64_t(c.first[l]) + code), l);
            const int64_t end = std::min(bound, (code + 1) << (kTableBits - l));
            for (; filled < end; ++filled) c.table[filled] = op;
        }
    }
    for (; filled < kEntries; ++filled) c.table[filled] = SymbolOp{0, 0, 0, 0};
    return true;
}

// Decodes one block from the bit stream at `bitsAt` (16-bit little-endian words, most
// significant bit first; words past the data read as 0) into the scratch block.
void decodeBlock(const Code& c, const uint8_t* data, size_t size, uint64_t bitsAt,
                 uint8_t* scratch) {
    const uint64_t words = size >= bitsAt + 2 ? (size - bitsAt) / 2 : 0;
    const uint8_t* stream = words ? data + bitsAt : data;
    uint64_t next = 0;  // next word to read
    uint64_t bits = 0;  // unread bits, first in bit 63
    int32_t count = 0;  // how many
    uint32_t previous = 0;
    uint8_t* block = scratch + kBlockAt;
    for (int row = 0; row < kStreamBlockSide; ++row) {
        for (int col = 0; col < kStreamBlockSide; ++col) {
            if (count < kStreamMaxCodeLength) {
                for (; count <= 48; count += 16, ++next)
                    bits |= uint64_t(next < words ? KOT::loadU16LE(stream + 2 * next) : 0)
                            << (48 - count);
            }
            SymbolOp op = c.table[bits >> (64 - kTableBits)];
            if (op.length == 0) op = c.slowOp(uint32_t(bits >> 48));
            bits <<= op.length;
            count -= op.length;
            const uint32_t position = blockPosition(row, col);
            const uint8_t texel = scratch[op.offset + (position & op.positionMask) +
                                          ((previous << 3) & op.previousMask)];
            block[position] = texel;
            previous = texel;
        }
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
    uint8_t scratch[kScratchBytes] = {};
    for (int v = 0; v < 256; ++v) scratch[kIdentityAt + v] = uint8_t(v);
    std::memcpy(scratch + kSuccessorsAt, header + kStreamPaletteBytes, kStreamSuccessorBytes);
    const uint8_t* block = scratch + kBlockAt;
    uint64_t at = uint64_t(streamOffset) + 4;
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
                decodeBlock(code, data, size, bitsAt, scratch);
                const int32_t height = std::min(kStreamBlockSide, rows - top);
                const int32_t width = std::min(kStreamBlockSide, pitch - left);
                for (int r = 0; r < height; ++r)
                    std::memcpy(staging + size_t(top + r) * size_t(pitch) + size_t(left),
                                block + blockPosition(r, 0), size_t(width));
            }
        }
    }
}
