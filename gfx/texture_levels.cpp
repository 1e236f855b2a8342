/*
 * Works out where each level sits in a texture's pixel memory and turns one level at a time into
 * packed texels, then into the bytes handed to OpenGL. Layouts chain: firstLevelLayout seeds
 * nextLevelLayout, and textureLevelsBytes sums the chain. packLevel folds each level's alpha into
 * a TextureAlpha shared by all levels of the texture. It yields a PackedLevel that either points
 * into the caller's memory or owns a heap buffer. filterNextLevel and uploadImageOf consume packed
 * levels, and every result is released through its matching release function.
 */
#include "gfx/texture_levels.h"

#include "gfx/texel_convert.h"
#include "port/mem/heap.h"

#include <cstring>

namespace {

// Border width in texels on each side of a bordered linear level.
constexpr uint32_t kBorder = 4;

size_t roundUp64(size_t v) { return (v + 63) / 64 * 64; }

bool isDxt(uint32_t format) {
    return format == kFormatDxt1 || format == kFormatDxt3 || format == kFormatDxt5;
}

uint8_t* allocTexels(size_t bytes) {
    // A 0-byte request is raised to 1, so callers treat a null result as allocation failure.
    return static_cast<uint8_t*>(memAlloc(bytes ? bytes : 1, "texture level"));
}

// Widens the texture's alpha range by the range of one packed level.
void widenAlpha(TextureAlpha& alpha, const uint8_t* data, uint32_t format, uint32_t w, uint32_t h) {
    uint32_t lo, hi;
    alphaRange(data, format, w, h, lo, hi);
    // Only widens: from the initial minimum 255 and maximum 0, the first level sets both.
    alpha.minimum = lo < alpha.minimum ? lo : alpha.minimum;
    alpha.maximum = hi > alpha.maximum ? hi : alpha.maximum;
}

} // namespace

LevelLayout firstLevelLayout(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch) {
    LevelLayout l{width, height, 0, 0};
    // Swizzled and block levels have no pitch and are sized by levelByteSize.
    if (isSwizzledFormat(format) || isBlockFormat(format)) {
        l.bytes = levelByteSize(format, width, height);
        return l;
    }
    l.pitch = pitch ? pitch : uint32_t(roundUp64(size_t(width) * formatBytesPerTexel(format)));
    // A format without a whole-byte texel size gives 0, which becomes a 64-byte pitch.
    if (l.pitch == 0) l.pitch = 64;
    l.bytes = size_t(height) * l.pitch;
    return l;
}

LevelLayout nextLevelLayout(uint32_t format, const LevelLayout& level) {
    // Halving stops at 1: a 1x8 level is followed by 1x4.
    LevelLayout l{level.width > 1 ? level.width / 2 : 1, level.height > 1 ? level.height / 2 : 1,
                  0, 0};
    if (isSwizzledFormat(format) || isBlockFormat(format)) {
        l.bytes = levelByteSize(format, l.width, l.height);
        return l;
    }
    uint32_t texel = formatBytesPerTexel(format);
    // The pitch halves from the previous pitch, not from the new width, then rounds up to 64: 256
    // gives 128, and 64 gives 32, which rounds back to 64.
    uint32_t half = level.pitch / 2;
    if (half < texel) half = texel;
    l.pitch = uint32_t(roundUp64(half ? half : 1));
    l.bytes = size_t(l.height) * l.pitch;
    return l;
}

size_t textureLevelsBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t levels,
                          uint32_t pitch) {
    LevelLayout l = firstLevelLayout(format, width, height, pitch);
    size_t total = l.bytes;
    // Level 0 is counted even when levels is 0.
    for (uint32_t i = 1; i < levels; ++i) {
        l = nextLevelLayout(format, l);
        total += l.bytes;
    }
    return total;
}

PackResult packLevel(const PackLevelInput& in, TextureAlpha& alpha, PackedLevel& out) {
    out = {};
    UploadFormat u{};
    // Caps are null, so this only asks whether the format has any upload path; uploadImageOf makes
    // the capability choice later.
    if (!uploadFormatOf(in.format, nullptr, u)) return kPackUnsupported;
    const uint32_t w = in.layout.width, h = in.layout.height;
    out.width = w;
    out.height = h;
    out.format = in.format;

    if (isDxt(in.format)) {
        // DXT levels cannot be bordered; a border reports kPackUnsupported.
        if (in.bordered) return kPackUnsupported;
        const size_t need = levelByteSize(in.format, w, h);
        if (in.available < need) return kPackShortData;
        // Compressed upload passes the caller's blocks through unchanged, but their alpha is still
        // measured.
        if (!in.softwareDxt) {
            out.texels = in.data;
            out.bytes = need;
            out.compressed = true;
            widenAlpha(alpha, in.data, in.format, w, h);
            return kPackOk;
        }
        // Software decoding goes to 4 bytes per texel, then packs down to 2.
        uint8_t* rgba = allocTexels(size_t(w) * h * 4);
        if (!rgba) return kPackNoMemory;
        decodeDxtLevel(in.format, in.data, in.available, w, h, rgba);
        widenAlpha(alpha, rgba, kFormatRGBA, w, h);
        const size_t count = size_t(w) * h;
        if (in.format == kFormatDxt1) {
            // The first decoded DXT1 level fixes the format for every later level. It takes
            // kFormatRGB565Rev if every texel seen so far had alpha 255, else kFormatRGBA5551, so
            // levels of one texture never mix formats.
            if (alpha.dxt1Format == 0)
                alpha.dxt1Format = alpha.minimum == 255 ? kFormatRGB565Rev : kFormatRGBA5551;
            if (alpha.dxt1Format == kFormatRGB565Rev) rgbaTo565(rgba, count);
            else rgbaTo5551(rgba, count);
            out.format = alpha.dxt1Format;
        } else {
            rgbaTo4444(rgba, count);
            out.format = kFormatRGBA4444;
        }
        out.owned = rgba;
        out.texels = rgba;
        // Both 16-bit targets take 2 bytes per texel: 64x64 gives 8192 bytes.
        out.bytes = count * 2;
        return kPackOk;
    }

    const uint32_t bpt = formatBytesPerTexel(in.format);
    const size_t rowBytes = size_t(w) * bpt;
    const size_t packedBytes = rowBytes * h;
    const bool swizzled = isSwizzledFormat(in.format);
    if (swizzled) {
        // Swizzled sizes come from log2 fields; anything else cannot be unswizzled.
        if (in.bordered || (!in.linearPixels && ((w & (w - 1)) != 0 || (h & (h - 1)) != 0)))
            return kPackUnsupported;
        // Swizzled data is dense, so w * h texels must be readable.
        if (in.available < packedBytes) return kPackShortData;
        if (in.linearPixels) {
            out.texels = in.data;
        } else {
            uint8_t* rows = allocTexels(packedBytes);
            if (!rows) return kPackNoMemory;
            unswizzle(in.data, w, h, rows, uint32_t(rowBytes), bpt);
            out.owned = rows;
            out.texels = rows;
        }
    } else {
        const size_t pitch = in.layout.pitch;
        // A border skips 4 rows and 4 texels: pitch 256 with 4-byte texels puts the origin at 1024
        // + 16 = 1040.
        const size_t origin = in.bordered ? kBorder * pitch + kBorder * bpt : 0;
        // The last row needs only rowBytes, not a whole pitch: h = 2, pitch 256 and rowBytes 200
        // with no border need 456 bytes.
        const size_t need = h ? origin + (h - 1) * pitch + rowBytes : 0;
        if (in.available < need) return kPackShortData;
        // Tight, unbordered rows are used in place; anything else is copied row by row into a
        // tight buffer.
        if (pitch == rowBytes && origin == 0) {
            out.texels = in.data;
        } else {
            uint8_t* rows = allocTexels(packedBytes);
            if (!rows) return kPackNoMemory;
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(rows + y * rowBytes, in.data + origin + y * pitch, rowBytes);
            out.owned = rows;
            out.texels = rows;
        }
    }
    out.bytes = packedBytes;

    // Palette levels are expanded to 32-bit colours after packing. Each failure releases what
    // packing allocated.
    if (u.conversion == kConvertPalette) {
        if (!in.palette) {
            releasePackedLevel(out);
            return kPackNoPalette;
        }
        uint8_t* expanded = allocTexels(size_t(w) * h * 4);
        if (!expanded) {
            releasePackedLevel(out);
            return kPackNoMemory;
        }
        expandPalette(out.texels, size_t(w) * h, in.palette, expanded);
        // The packed index buffer, if there is one, is no longer needed once the indices are
        // expanded.
        memFree(out.owned);
        out.owned = expanded;
        out.texels = expanded;
        out.bytes = size_t(w) * h * 4;
        // paletteRgba picks which 32-bit format the palette entries are read as.
        out.format = in.paletteRgba ? kFormatRGBA : kFormatARGB;
    }
    // Alpha is measured on the final texels, so palette levels are judged by their colours rather
    // than their indices.
    widenAlpha(alpha, out.texels, out.format, w, h);
    return kPackOk;
}

bool filterNextLevel(const PackedLevel& level, PackedLevel& next) {
    next = {};
    if (level.compressed) return false;
    const uint32_t w = level.width > 1 ? level.width / 2 : 1;
    const uint32_t h = level.height > 1 ? level.height / 2 : 1;
    // Formats without a whole-byte texel size give 0 bytes and get no generated level;
    // boxFilterLevel may still refuse the rest.
    const size_t bytes = size_t(w) * h * formatBytesPerTexel(level.format);
    if (bytes == 0) return false;
    uint8_t* texels = allocTexels(bytes);
    if (!texels) return false;
    if (!boxFilterLevel(level.format, level.texels, level.width, level.height, texels)) {
        memFree(texels);
        return false;
    }
    // The new level owns its buffer, so a later in-place conversion leaves its source untouched.
    next = {texels, bytes, level.format, w, h, false, texels};
    return true;
}

bool uploadImageOf(const PackedLevel& level, const uint32_t* caps, UploadImage& out) {
    out = {};
    UploadFormat u{};
    // Compressed levels pass through unchanged with the compressed internal format.
    if (level.compressed) {
        if (!uploadFormatOf(level.format, caps, u)) return false;
        out = {level.texels, level.bytes, u.gl, true, nullptr};
        return true;
    }
    // packLevel handles palette and compressed conversions, so a packed level that still needs one
    // is refused.
    if (!uploadFormatOf(level.format, caps, u) || u.conversion == kConvertPalette ||
        u.conversion == kConvertCompressed)
        return false;
    const size_t count = size_t(level.width) * level.height;
    out.gl = u.gl;
    out.bytes = level.bytes;
    out.pixels = level.texels;
    uint8_t* work = nullptr;
    // Conversions that change the layout write into a new buffer; byte swaps and alpha fixes run
    // in place.
    switch (u.conversion) {
    case kConvertNone:
        return true;
    case kConvertExpandAL44:
        if (!(work = allocTexels(count * 2))) return false;
        expandAL44(level.texels, count, work);
        // AL44 expands 1 byte to 2, so the size doubles; the 4444 rotation keeps 2 bytes per
        // texel, so level.bytes stands.
        out.bytes = count * 2;
        break;
    case kConvertRotate4444:
        if (!(work = allocTexels(count * 2))) return false;
        rotate4444(level.texels, count, work);
        break;
    default: {
        // In place on a buffer of our own; the caller's memory stays in console form.
        uint8_t* target = level.owned;
        // A level that points into caller memory is copied first, so the console bytes stay
        // intact.
        if (!target) {
            if (!(work = allocTexels(level.bytes))) return false;
            std::memcpy(work, level.texels, level.bytes);
            target = work;
        }
        if (u.conversion == kConvertSwapRedBlue) swapRedBlue(target, count);
        else if (u.conversion == kConvertOpaqueSwap) makeOpaque(target, count), swapRedBlue(target, count);
        else if (u.conversion == kConvertOpaque) makeOpaque(target, count);
        else if (u.conversion == kConvertRotateRight8) rotateRight8(target, count);
        out.pixels = target;
        break;
    }
    }
    // A work buffer replaces the pixel pointer and belongs to the image; in-place results on
    // level.owned stay with the packed level.
    if (work) {
        out.owned = work;
        out.pixels = work;
    }
    return true;
}

void releasePackedLevel(PackedLevel& level) {
    memFree(level.owned);
    level = {};
}

void releaseUploadImage(UploadImage& image) {
    memFree(image.owned);
    image = {};
}
