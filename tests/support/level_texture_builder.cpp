#include "tests/support/level_texture_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

namespace {

// MSB-first bits into 16-bit little-endian words.
class BitWriter {
public:
    void put(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) {
            if (bit_ % 16 == 0) words_.push_back(0);
            if ((code >> i) & 1) words_.back() = uint16_t(words_.back() | (1u << (15 - bit_ % 16)));
            ++bit_;
        }
    }
    std::vector<uint16_t> finish() {
        words_.push_back(0); // slack for a reader that looks 16 bits ahead
        words_.push_back(0);
        return words_;
    }

private:
    std::vector<uint16_t> words_;
    uint32_t bit_ = 0;
};

// Canonical codes: 256 -> "00", 257 -> "010", literal v -> 192 + v in 9 bits.
constexpr int kSymbolCount = 258;

} // namespace

StreamedImage patternImage(int width, int height, int seed) {
    StreamedImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.texels.push_back(uint8_t(((x / 3) * 7 + y * 3 + seed) & 0xFF));
    for (int i = 0; i < 256; ++i) {
        image.palette[i * 4] = uint8_t(i);
        image.palette[i * 4 + 1] = uint8_t(255 - i);
        image.palette[i * 4 + 2] = uint8_t(i / 2);
        image.palette[i * 4 + 3] = 255;
    }
    return image;
}

std::vector<uint8_t> encodeTextureStream(const StreamedImage& image, int32_t streamAt) {
    const int bw = (image.width + 15) / 16, bh = (image.height + 15) / 16;
    std::vector<std::vector<uint16_t>> blocks;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            uint8_t block[256];
            for (int t = 0; t < 256; ++t) {
                const int x = bx * 16 + t % 16, y = by * 16 + t / 16;
                block[t] = x < image.width && y < image.height ? image.texels[size_t(y * image.width + x)] : 0;
            }
            BitWriter bits;
            for (int t = 0; t < 256; ++t) {
                if (t > 0 && block[t] == block[t - 1])
                    bits.put(0, 2);
                else if (t >= 16 && block[t] == block[t - 16])
                    bits.put(2, 3);
                else
                    bits.put(192u + block[t], 9);
            }
            blocks.push_back(bits.finish());
        }
    // Layout after streamAt: header offset, one run with its block offsets, the end record,
    // the stream header, the bit streams.
    const int32_t runBytes = 4 + 4 * bw * bh + 4;
    const int32_t headerAt = streamAt + 4 + runBytes;
    const int32_t headerBytes = 3076 + 2 * kSymbolCount + 144;
    ByteWriter w;
    w.i32(headerAt);
    w.i8(0).i8(0).i8(int8_t(bw - 1)).i8(int8_t(bh - 1));
    int32_t next = headerAt + headerBytes;
    for (const std::vector<uint16_t>& b : blocks) {
        w.i32(next);
        next += int32_t(b.size() * 2);
    }
    w.i8(-1).i8(0).i8(0).i8(0);
    w.bytes(image.palette.data(), image.palette.size());
    for (int p = 0; p < 256; ++p)
        for (int k = 0; k < 8; ++k) w.u8(uint8_t(p + k + 1)); // successors
    w.i32(kSymbolCount).i16(256).i16(257);
    for (int v = 0; v < 256; ++v) w.i16(int16_t(v));
    int32_t first[18] = {}, limit[18];
    for (int32_t& l : limit) l = -1;
    first[2] = 0, limit[2] = 0;
    first[3] = 1 - 2, limit[3] = 2;
    first[9] = 2 - 192, limit[9] = 192 + 255;
    for (int32_t f : first) w.i32(f);
    for (int32_t l : limit) w.i32(l);
    for (const std::vector<uint16_t>& b : blocks)
        for (uint16_t word : b) w.u16(word);
    return w.take();
}

int32_t LevelTextureBuilder::addList(const std::vector<StreamedImage>& images) {
    lists_.push_back(images);
    // Lists follow a 16-byte lead-in, each with its streams behind its records.
    int32_t at = 16;
    for (size_t l = 0; l + 1 < lists_.size(); ++l) {
        const std::vector<StreamedImage>& list = lists_[l];
        int32_t size = 64 + 56 * int32_t(list.size());
        for (size_t k = 0; k < list.size(); ++k)
            size += int32_t(encodeTextureStream(list[k], 0).size());
        at += size;
    }
    return at;
}

std::vector<uint8_t> LevelTextureBuilder::build() const {
    ByteWriter w;
    w.zeros(16);
    for (const std::vector<StreamedImage>& list : lists_) {
        const size_t listAt = w.size();
        const size_t streamsAt = listAt + 64 + 56 * list.size();
        std::vector<std::vector<uint8_t>> streams;
        size_t streamAt = streamsAt;
        for (size_t k = 0; k < list.size(); ++k) {
            const size_t recordAt = listAt + 64 + 56 * k;
            streams.push_back(encodeTextureStream(list[k], int32_t(streamAt - recordAt)));
            streamAt += streams.back().size();
        }
        w.i32(int32_t(list.size())).zeros(60);
        streamAt = streamsAt;
        for (size_t k = 0; k < list.size(); ++k) {
            const size_t recordAt = listAt + 64 + 56 * k;
            const StreamedImage& image = list[k];
            w.i16(int16_t(image.width)).i16(int16_t(image.height)).u16(image.flags).i16(0);
            w.i32(int32_t(streamAt - recordAt)).i32(0).i32(0).i32(0).zeros(32);
            streamAt += streams[k].size();
        }
        for (const std::vector<uint8_t>& s : streams) w.bytes(s);
    }
    return w.take();
}

} // namespace testsupport
