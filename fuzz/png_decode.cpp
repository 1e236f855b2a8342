// PNG decoding of arbitrary bytes: any result but a crash or an out-of-bounds read.
#include "port/image/png_decode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KOT::PngImage image;
    if (KOT::decodePng(data, size, image) == KOT::kPngOk) {
        // Touch the last byte so a short row buffer shows up.
        volatile uint8_t last = image.pixels[size_t(image.width) * image.height * image.bytesPerPixel - 1];
        (void)last;
    }
    KOT::freePngImage(image);
    return 0;
}
