#pragma once
// Streamed-image data (world texture data holding one image's stream): the stream header
// with palette, successor table and a canonical prefix code built from code lengths, the
// block runs with their bit streams, and switches for malformed streams.
#include <cstdint>
#include <vector>

namespace testsupport {

inline constexpr int kStreamSymbolCount = 269; // 0-255 literal, 256-260 copy, 261-268 successor

struct StreamRun {
    int8_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Symbols of each block of the run, row by row; a block may hold fewer or more than 256.
    std::vector<std::vector<uint16_t>> blocks;
};

struct TextureStreamDesc {
    std::vector<uint8_t> palette = std::vector<uint8_t>(1024, 0);     // r, g, b, a
    std::vector<uint8_t> successors = std::vector<uint8_t>(2048, 0);  // 8 per byte value
    // Code length per symbol (0: no code). The default: literals 9 bits, others 5 bits.
    std::vector<uint8_t> codeLengths = defaultCodeLengths();
    std::vector<StreamRun> runs;
    // Offsets are written counting from a point `origin` bytes before the data's first byte
    // (a level texture file counts them from the image's record).
    int64_t origin = 0;

    // Malformed streams.
    bool omitEndRecord = false;
    int64_t headerOffset = -1;       // >= 0: written in place of the real one
    int32_t symbolCountDelta = 0;    // added to N as written (the table keeps its real size)
    int32_t firstDelta[18] = {};     // added to first[L] as written
    bool truncateBitStreams = false; // the data ends in the middle of the first bit stream
    int64_t blockOffsetOverride = -1; // >= 0: every block's bit-stream offset

    static std::vector<uint8_t> defaultCodeLengths();
};

// The stream header first, then at streamOffset the header offset, the block runs and the bit
// streams.
struct BuiltStream {
    std::vector<uint8_t> data;
    uint32_t streamOffset = 0;
};

BuiltStream buildTextureStream(const TextureStreamDesc& desc);

// Symbols that decode to the 256 texels of one block: copies and successors where they give
// the texel, literals elsewhere.
std::vector<uint16_t> encodeBlockTexels(const uint8_t* texels256, const std::vector<uint8_t>& successors);

} // namespace testsupport
