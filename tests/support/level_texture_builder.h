#pragma once
// Builds the level texture file ("res/<level>.tex") of a world's texture lists: per list a
// 64-byte head with the record count, 56-byte image records, and behind them each image's
// texture stream (header offset, block runs with block bit-stream offsets, the stream header
// with palette, successor table and canonical code tables, the block bit streams). Offsets
// inside a stream count from the record's place in the file.
//
// The stream encoder uses one code table for every image: copy-left (symbol 256) in 2 bits,
// copy-above (257) in 3 bits and the 256 literal indexes in 9 bits, so that both the 8-bit
// table and the longer codes of a decoder are used.
#include <array>
#include <cstdint>
#include <vector>

namespace testsupport {

struct StreamedImage {
    int width = 16, height = 16;
    std::vector<uint8_t> texels; // width x height palette indexes, row-major
    std::array<uint8_t, 1024> palette{}; // red, green, blue, alpha per entry
    uint16_t flags = 0x4100;
};

// An image whose texel (x, y) is (x * 7 + y * 3 + seed) & 0xFF with runs of repeats, and a
// palette entry i = (i, 255 - i, i / 2, 255).
StreamedImage patternImage(int width, int height, int seed = 0);

class LevelTextureBuilder {
public:
    // Adds a list; gives its offset in the file (the world's slot offset).
    int32_t addList(const std::vector<StreamedImage>& images);
    std::vector<uint8_t> build() const;
    // File offset of record k of the list at `listOffset` (after build()).
    static int32_t recordOffset(int32_t listOffset, int k) { return listOffset + 64 + 56 * k; }

private:
    std::vector<std::vector<StreamedImage>> lists_;
};

// The texture stream bytes of one image, for a stream placed `streamAt` bytes after the
// image's record (every offset inside counts from the record).
std::vector<uint8_t> encodeTextureStream(const StreamedImage& image, int32_t streamAt);

} // namespace testsupport
