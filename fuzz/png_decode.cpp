// PNG decoding of arbitrary bytes: any result but a crash or an out-of-bounds read. Each input
// is decoded as it is and once more with its chunk CRCs made right, so mutations inside chunks
// reach the decoder instead of stopping at libpng's CRC check.
#include "port/image/png_decode.h"
#include "tests/support/png_builder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void decode(const uint8_t* data, size_t size) {
    KOT::PngImage image;
    if (KOT::decodePng(data, size, image) == KOT::kPngOk) {
        // Touch the last byte so a short row buffer shows up.
        volatile uint8_t last = image.pixels[size_t(image.width) * image.height * image.bytesPerPixel - 1];
        (void)last;
    }
    KOT::freePngImage(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decode(data, size);
    const std::vector<uint8_t> fixed =
        testsupport::pngWithChunkCrcsFixed(std::vector<uint8_t>(data, data + size));
    decode(fixed.data(), fixed.size());
    return 0;
}
