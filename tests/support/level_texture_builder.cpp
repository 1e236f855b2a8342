/*
 * Encodes images into the level texture file. patternImage makes repeatable test images. addList
 * stores a list and returns where it will land, measuring earlier lists by encoding their images
 * with origin 0. build lays each list out as a 64-byte head, 56-byte records and then the streams.
 * To do so it encodes every image again with its real distance from its record.
 */
#include "tests/support/level_texture_builder.h"

#include "tests/support/byte_writer.h"
#include "tests/support/texture_stream_builder.h"

namespace testsupport {

namespace {

// One image's stream, placed `streamAt` bytes after its record: one run over all its blocks.
BuiltStream encodeImage(const StreamedImage& image, int32_t streamAt) {
    TextureStreamDesc desc;
    desc.palette.assign(image.palette.begin(), image.palette.end());
    // Palette index p's k-th successor is p + k + 1 wrapping at 256; for example p = 255, k = 0
    // gives 0.
    for (int p = 0; p < 256; ++p)
        for (int k = 0; k < 8; ++k) desc.successors[size_t(p * 8 + k)] = uint8_t(p + k + 1);
    desc.origin = streamAt;
    // Images are cut into 16 x 16 blocks, rounding up: a 20 x 16 image gives bw = 2, bh = 1.
    const int bw = (image.width + 15) / 16, bh = (image.height + 15) / 16;
    // One run spanning block columns 0 to bw - 1 and rows 0 to bh - 1 covers the whole image.
    StreamRun run{0, 0, int8_t(bw - 1), int8_t(bh - 1), {}};
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            uint8_t block[256];
            for (int t = 0; t < 256; ++t) {
                const int x = bx * 16 + t % 16, y = by * 16 + t / 16;
                // Texels beyond the image edge pad the block with index 0.
                block[t] = x < image.width && y < image.height ? image.texels[size_t(y * image.width + x)] : 0;
            }
            run.blocks.push_back(encodeBlockTexels(block, desc.successors));
        }
    desc.runs.push_back(run);
    return buildTextureStream(desc);
}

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

int32_t LevelTextureBuilder::addList(const std::vector<StreamedImage>& images) {
    lists_.push_back(images);
    // Lists follow a 16-byte lead-in, each with its streams behind its records.
    int32_t at = 16;
    // Only lists before the one just pushed are summed, each taking 64 + 56 bytes per image plus
    // its streams. The first list returns 16; a second list after one image returns 16 + 120 +
    // that image's stream size.
    for (size_t l = 0; l + 1 < lists_.size(); ++l) {
        const std::vector<StreamedImage>& list = lists_[l];
        int32_t size = 64 + 56 * int32_t(list.size());
        for (size_t k = 0; k < list.size(); ++k) size += int32_t(encodeImage(list[k], 0).data.size());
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
        std::vector<BuiltStream> streams;
        size_t streamAt = streamsAt;
        for (size_t k = 0; k < list.size(); ++k) {
            const size_t recordAt = listAt + 64 + 56 * k;
            // First pass: encode every stream to learn its size, using its distance from its own
            // record as the origin.
            streams.push_back(encodeImage(list[k], int32_t(streamAt - recordAt)));
            streamAt += streams.back().data.size();
        }
        // The list head: the record count, then 60 zero bytes to make up 64.
        w.i32(int32_t(list.size())).zeros(60);
        streamAt = streamsAt;
        for (size_t k = 0; k < list.size(); ++k) {
            const size_t recordAt = listAt + 64 + 56 * k;
            const StreamedImage& image = list[k];
            w.i16(int16_t(image.width)).i16(int16_t(image.height)).u16(image.flags).i16(0);
            // The record stores the stream's distance from the record plus the stream's own
            // streamOffset.
            w.i32(int32_t(streamAt - recordAt + streams[k].streamOffset)).i32(0).i32(0).i32(0).zeros(32);
            streamAt += streams[k].data.size();
        }
        // Streams follow the records in image order, matching the streamAt sums above.
        for (const BuiltStream& s : streams) w.bytes(s.data);
    }
    return w.take();
}

} // namespace testsupport
