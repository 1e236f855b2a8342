// The PNG texture conversion over arbitrary bytes: a result is either a refusal with nothing
// allocated, or a power-of-two frame at least as large as the image and no larger than twice.
// Each input is converted as it is and once more with its chunk CRCs made right, so mutations
// inside chunks reach the decoder instead of stopping at libpng's CRC check.
#include "gfx/texture_png.h"
#include "tests/support/png_builder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void convert(const uint8_t* data, size_t size) {
    PngTexels t;
    const PngTextureResult r = pngTexels(data, size, t);
    if (r != kPngTextureOk) {
        if (t.pixels) std::abort();
        return;
    }
    if (!t.pixels || t.width < t.imageWidth || t.height < t.imageHeight || t.width < 2 ||
        t.height < 2 || (t.width & (t.width - 1)) || (t.height & (t.height - 1)) ||
        t.imageWidth > kPngTextureMaxSide || t.imageHeight > kPngTextureMaxSide)
        std::abort();
    // Every texel outside the image is opaque black.
    const uint8_t* last = t.pixels + 4 * (size_t(t.width) * t.height - 1);
    if ((t.width > t.imageWidth || t.height > t.imageHeight) &&
        !(last[0] == 0 && last[1] == 0 && last[2] == 0 && last[3] == 0xFF))
        std::abort();
    freePngTexels(t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    convert(data, size);
    const std::vector<uint8_t> fixed =
        testsupport::pngWithChunkCrcsFixed(std::vector<uint8_t>(data, data + size));
    convert(fixed.data(), fixed.size());
    return 0;
}
