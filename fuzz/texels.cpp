// The texture level pipeline over arbitrary level memory. Input: format byte, width - 1,
// height - 1, flags (bit 0 linear pixels, 1 software DXT, 2 RGBA palette, 3 bordered, bits 4-5
// levels - 1), a 16-bit source pitch, then (palette formats) 1024 palette bytes, then the
// pixel memory. Every level is packed, converted for OpenGL and box-filtered down to 1 x 1.
#include "gfx/capabilities.h"
#include "gfx/texture_levels.h"
#include "kot/system/bytes.h"

#include <cstdint>
#include <cstdlib>

namespace {

// For unsigned-byte types the GL format picks 1, 2 or 4 bytes; the listed packed types take 2, and
// any other type is counted as 4.
size_t glBytesPerTexel(const UploadImage& image) {
    switch (image.gl.type) {
    case 0x1401: // unsigned byte
        switch (image.gl.format) {
        case 0x1906: case 0x1909: return 1;
        case 0x190A: return 2;
        default: return 4;
        }
    case 0x1403: case 0x8033: case 0x8034: case 0x8363: return 2;
    default: return 4;
    }
}

// Aborts unless the conversion succeeds with pixels of the expected size: the level's own bytes
// when compressed, else width times height times texel bytes (a 4 x 2 level at 4 bytes gives 32).
void check(const PackedLevel& level, const uint32_t* caps) {
    UploadImage image;
    if (!uploadImageOf(level, caps, image)) std::abort();
    const size_t expected = image.compressed
                                ? level.bytes
                                : size_t(level.width) * level.height * glBytesPerTexel(image);
    if (image.bytes != expected || !image.pixels) std::abort();
    releaseUploadImage(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const uint32_t format = data[0];
    // Stored minus one, so each side runs 1..256.
    const uint32_t width = data[1] + 1u, height = data[2] + 1u;
    const uint8_t flags = data[3];
    const uint32_t pitch = KOT::loadU16LE(data + 4);
    size_t at = 6;
    const uint8_t* palette = nullptr;
    // A palette is taken only for these two formats and only when 1024 bytes remain; otherwise it
    // stays null and pixels start at byte 6.
    if ((format == 11 || format == 139) && size - at >= 1024) {
        palette = data + at;
        at += 1024;
    }
    // Each level is converted twice, with no capabilities and with only BGRA textures allowed.
    uint32_t noCaps[D3DCAP_ROW_COUNT] = {};
    uint32_t bgraCaps[D3DCAP_ROW_COUNT] = {};
    bgraCaps[D3DCAP_TEXFMT_BGRA] = 1;

    TextureAlpha alpha;
    LevelLayout layout = firstLevelLayout(format, width, height, pitch);
    // Bits 4-5 plus one give 1..4 levels; flags 0x30 gives 4.
    const uint32_t levels = ((flags >> 4) & 3) + 1;
    PackedLevel last;
    for (uint32_t i = 0; i < levels && at <= size; ++i) {
        PackLevelInput in;
        in.data = data + at;
        in.available = size - at;
        in.format = format;
        in.layout = layout;
        in.linearPixels = flags & 1;
        in.softwareDxt = flags & 2;
        in.paletteRgba = flags & 4;
        in.bordered = flags & 8;
        in.palette = palette;
        PackedLevel level;
        if (packLevel(in, alpha, level) != kPackOk) break;
        if (alpha.minimum > 255 || alpha.maximum > 255) std::abort();
        check(level, noCaps);
        check(level, bgraCaps);
        // The previous level is released only after the new one passed, so last always holds the
        // newest for filtering.
        releasePackedLevel(last);
        last = level;
        // Stops before at could pass the input's end.
        if (layout.bytes > size - at) break;
        at += layout.bytes;
        layout = nextLevelLayout(format, layout);
    }
    // Box-filters from the last packed level down to 1 x 1, checking each new level without
    // capabilities only.
    while (last.texels && (last.width > 1 || last.height > 1)) {
        PackedLevel next;
        if (!filterNextLevel(last, next)) break;
        check(next, noCaps);
        releasePackedLevel(last);
        last = next;
    }
    releasePackedLevel(last);
    return 0;
}
