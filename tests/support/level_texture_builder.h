#pragma once
// Builds the level texture file ("res/<level>.tex") of a world's texture lists: per list a
// 64-byte head with the record count, 56-byte image records, and behind them each image's
// texture stream (tests/support/texture_stream_builder with the default code lengths, blocks
// coded by encodeBlockTexels). Offsets inside a stream count from the record's place in the
// file.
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

} // namespace testsupport
