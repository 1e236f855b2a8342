/*
 * Builds a streamed-image byte buffer for tests. canonicalCode turns per-symbol code lengths into
 * a canonical prefix code and its decode tables. buildTextureStream writes the palette, successor
 * table, symbol list and first/limit tables, then the run records with placeholder block offsets,
 * then each block's bit stream, patching each placeholder once that stream's position is known.
 * BitWriter packs codes most significant bit first into 16-bit words, and encodeBlockTexels turns
 * 256 texel bytes into the symbols those streams carry. The desc's malformed-stream switches alter
 * single written fields so that decoder error paths can be reached.
 */
#include "tests/support/texture_stream_builder.h"

#include "tests/support/byte_writer.h"

#include <algorithm>

namespace testsupport {

namespace {

// Decode tables indexed by code length 0 to 17: a code c of length L sits at position c + first[L]
// of symbols, and limit[L] is the last code of that length, or -1 when there is none.
struct CodeTable {
    std::vector<int16_t> symbols; // code order
    int32_t first[18] = {};
    int32_t limit[18];
    uint32_t code[kStreamSymbolCount] = {};
    uint8_t length[kStreamSymbolCount] = {};
};

// Codes are handed out in (length, symbol) order, each one the previous plus one, shifted left
// when the length grows. Example: symbols 0, 1, 2 with lengths 2, 2, 3 get 00, 01, then (01 + 1)
// << 1 = 100. A zero length gets no code, and entries past kStreamSymbolCount are ignored.
CodeTable canonicalCode(const std::vector<uint8_t>& lengths) {
    CodeTable t;
    // A limit of -1 also marks a length whose first[L] is still unset, which the loop checks.
    std::fill(std::begin(t.limit), std::end(t.limit), -1);
    std::vector<std::pair<int, int>> order; // (length, symbol)
    for (int s = 0; s < kStreamSymbolCount && s < int(lengths.size()); ++s)
        if (lengths[s]) order.emplace_back(lengths[s], s);
    std::sort(order.begin(), order.end());
    uint32_t code = 0;
    int previous = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const int l = order[i].first, s = order[i].second;
        code <<= (l - previous);
        previous = l;
        // Only the first code of each length fixes first[L]; in the example above, symbol 2 at
        // position 2 with code 4 gives first[3] = -2.
        if (t.limit[l] < 0) t.first[l] = int32_t(i) - int32_t(code);
        t.limit[l] = int32_t(code);
        t.code[s] = code;
        t.length[s] = uint8_t(l);
        t.symbols.push_back(int16_t(s));
        ++code;
    }
    return t;
}

// Fills each 16-bit word from bit 15 downward and starts a new zero word whenever bits reaches a
// multiple of 16, so a final partial word keeps zeros in its low bits.
struct BitWriter {
    std::vector<uint16_t> words;
    uint32_t bits = 0;
    void put(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) {
            if (bits % 16 == 0) words.push_back(0);
            if ((code >> i) & 1) words.back() |= uint16_t(1u << (15 - bits % 16));
            ++bits;
        }
    }
};

} // namespace

std::vector<uint8_t> TextureStreamDesc::defaultCodeLengths() {
    // 256 codes of 9 bits and 13 of 5 bits use 256/512 + 13/32 of the code space, so the lengths
    // form a valid prefix code.
    std::vector<uint8_t> l(kStreamSymbolCount, 9);
    for (int s = 256; s < kStreamSymbolCount; ++s) l[s] = 5;
    return l;
}

// desc.palette must hold at least 1024 bytes and desc.successors at least 2048, because both are
// copied at fixed sizes.
BuiltStream buildTextureStream(const TextureStreamDesc& desc) {
    const CodeTable code = canonicalCode(desc.codeLengths);
    ByteWriter w;
    w.bytes(desc.palette.data(), 1024);
    w.bytes(desc.successors.data(), 2048);
    // symbolCountDelta changes only the written count; every symbol still follows.
    w.i32(int32_t(code.symbols.size()) + desc.symbolCountDelta);
    for (int16_t s : code.symbols) w.i16(s);
    for (int l = 0; l < 18; ++l) w.i32(code.first[l] + desc.firstDelta[l]);
    for (int l = 0; l < 18; ++l) w.i32(code.limit[l]);

    BuiltStream out;
    out.streamOffset = uint32_t(w.size());
    // The header starts at the data's first byte, so its offset counted from the origin point is
    // origin itself.
    w.u32(desc.headerOffset >= 0 ? uint32_t(desc.headerOffset) : uint32_t(desc.origin));
    std::vector<std::pair<size_t, const std::vector<uint16_t>*>> fields;
    for (const StreamRun& r : desc.runs) {
        // A run record is four signed bytes, then one 32-bit placeholder per block of the
        // inclusive rectangle, row by row. A run from (0,0) to (1,0) gets two placeholders; blocks
        // without a symbol list get an empty bit stream, and surplus lists are ignored.
        w.i8(r.x0).i8(r.y0).i8(r.x1).i8(r.y1);
        size_t b = 0;
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) {
                fields.emplace_back(w.size(), b < r.blocks.size() ? &r.blocks[b] : nullptr);
                ++b;
                w.u32(0);
            }
    }
    if (!desc.omitEndRecord) w.u8(0xFF).u8(0).u8(0).u8(0);
    size_t firstStream = 0;
    // Each bit stream begins at an even offset. Its placeholder receives origin plus that offset,
    // or the override.
    for (auto& [at, symbols] : fields) {
        w.alignTo(2);
        if (!firstStream) firstStream = w.size();
        w.patchU32(at, desc.blockOffsetOverride >= 0 ? uint32_t(desc.blockOffsetOverride)
                                                     : uint32_t(desc.origin + int64_t(w.size())));
        BitWriter bits;
        if (symbols)
            for (uint16_t s : *symbols)
                if (s < kStreamSymbolCount) bits.put(code.code[s], code.length[s]);
        for (uint16_t word : bits.words) w.u16(word);
    }
    out.data = w.data();
    // The cut falls three bytes past the start of the first bit stream, and only when a stream
    // exists.
    if (desc.truncateBitStreams && firstStream) out.data.resize(firstStream + 3);
    return out;
}

// Scans the 16 x 16 block row by row. Each texel takes the first match of: left neighbour (256),
// above (257), above-left (258), above-right (259), two to the left (260), the k-th of the
// previous texel's eight successors (261 + k), else its literal value. Example: a row starting 5,
// 5 gives 5, then 256. previous starts at 0 and carries over from the end of the row before. t
// must hold 256 bytes.
std::vector<uint16_t> encodeBlockTexels(const uint8_t* t, const std::vector<uint8_t>& successors) {
    std::vector<uint16_t> out;
    uint8_t previous = 0;
    for (int i = 0; i < 256; ++i) {
        const int col = i % 16, row = i / 16;
        const uint8_t v = t[i];
        uint16_t s = v;
        if (col >= 1 && t[i - 1] == v) {
            s = 256;
        } else if (row >= 1 && t[i - 16] == v) {
            s = 257;
        } else if (row >= 1 && col >= 1 && t[i - 17] == v) {
            s = 258;
        } else if (row >= 1 && col <= 14 && t[i - 15] == v) {
            s = 259;
        } else if (col >= 2 && t[i - 2] == v) {
            s = 260;
        } else {
            for (int k = 0; k < 8; ++k)
                if (successors[previous * 8 + k] == v) {
                    s = uint16_t(261 + k);
                    break;
                }
        }
        out.push_back(s);
        previous = v;
    }
    return out;
}

} // namespace testsupport
