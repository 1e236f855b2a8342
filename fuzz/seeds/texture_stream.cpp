/*
 * Registers texture stream seeds, each framed as a 32-bit stream offset, the width and height
 * minus one as 16-bit words, and then the built stream's bytes. Every seed starts from twoByTwo's
 * description and changes one or two of its fields.
 */
#include "tests/support/byte_writer.h"
#include "tests/support/registry.h"
#include "tests/support/texture_stream_builder.h"

using namespace testsupport;

namespace {

std::vector<uint8_t> framed(const BuiltStream& b, uint16_t width, uint16_t height) {
    ByteWriter w;
    // The sides are stored minus one, so 32 is written as 31.
    w.u32(b.streamOffset).u16(uint16_t(width - 1)).u16(uint16_t(height - 1));
    w.bytes(b.data);
    return w.data();
}

TextureStreamDesc twoByTwo() {
    TextureStreamDesc s;
    // Fills all 2048 successor entries with i * 5 + 1 cut to a byte; for example, entry 51 gives
    // 256, which wraps to 0.
    for (int i = 0; i < 2048; ++i) s.successors[i] = uint8_t(i * 5 + 1);
    StreamRun run{0, 0, 1, 1, {}};
    // Four blocks of 256 texel values, each (i / 3 + b * 17) & 0xFF; in block 1, texel 6 is 2 + 17
    // = 19. All are encoded against the same successor table.
    for (int b = 0; b < 4; ++b) {
        uint8_t t[256];
        for (int i = 0; i < 256; ++i) t[i] = uint8_t((i / 3 + b * 17) & 0xFF);
        run.blocks.push_back(encodeBlockTexels(t, s.successors));
    }
    s.runs.push_back(run);
    return s;
}

} // namespace

KRUX_FUZZ_SEEDS(texture_stream) {
    sink.add("two_by_two.bin", framed(buildTextureStream(twoByTwo()), 32, 32));
    TextureStreamDesc mixed = twoByTwo();
    mixed.codeLengths.assign(kStreamSymbolCount, 10);
    // Every symbol gets code length 10 except the first 16, which get 6.
    for (int s = 0; s < 16; ++s) mixed.codeLengths[s] = 6;
    sink.add("mixed_lengths.bin", framed(buildTextureStream(mixed), 100, 30));
    TextureStreamDesc open = twoByTwo();
    open.omitEndRecord = true;
    sink.add("no_end.bin", framed(buildTextureStream(open), 32, 32));
    TextureStreamDesc cut = twoByTwo();
    cut.truncateBitStreams = true;
    sink.add("cut_streams.bin", framed(buildTextureStream(cut), 32, 32));
    TextureStreamDesc bad = twoByTwo();
    bad.firstDelta[9] = 4000;
    bad.symbolCountDelta = 50;
    sink.add("bad_indexes.bin", framed(buildTextureStream(bad), 32, 32));
    TextureStreamDesc far = twoByTwo();
    far.blockOffsetOverride = 0x7FFFFFF0;
    sink.add("far_blocks.bin", framed(buildTextureStream(far), 32, 32));
}
