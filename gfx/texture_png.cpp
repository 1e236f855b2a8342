/*
 * Decodes a PNG through the port decoder and copies it into the top-left corner of a power-of-two
 * 32-bit ARGB buffer, then wraps that buffer in a new texture header. pngTexels frees the decoded
 * image on every path. createTextureFromPng fills the header through textureHeaderWords and hands
 * the pixels to createDeviceTexture. It then frees them, directly or as a render-thread task when
 * called on the drawing thread.
 */
#include "gfx/texture_png.h"

#include "gfx/executor.h"
#include "gfx/gl_device.h"
#include "gfx/texture.h"
#include "gfx/texture_format.h"
#include "kot/system/bytes.h"
#include "port/image/png_decode.h"
#include "port/mem/heap.h"

#include <bit>

namespace {

// Sides below 2 become 2, and the others round up to a power of two: 300 gives 512.
uint32_t textureSide(uint32_t side) { return std::bit_ceil(side < 2 ? 2u : side); }

// Render thread, after the upload: the pixel memory has served its purpose.
void freeTexturePixels(void* object) {
    auto* t = static_cast<DeviceTexture*>(object);
    memFree(t->pixels);
    t->pixels = nullptr;
    t->pixelBytes = 0;
}

} // namespace

PngTextureResult pngTexels(const uint8_t* bytes, size_t length, PngTexels& out) {
    out = {};
    KOT::PngImage image;
    switch (KOT::decodePng(bytes, length, image)) {
    case KOT::kPngOk: break;
    case KOT::kPngBadSignature: return kPngTextureBadSignature;
    case KOT::kPngTooLarge: return kPngTextureTooLarge;
    case KOT::kPngNoMemory: return kPngTextureNoMemory;
    default: return kPngTextureCorrupt;
    }
    // The limit is checked on the image, so a side of 4096 stays 4096 after rounding.
    if (image.width > kPngTextureMaxSide || image.height > kPngTextureMaxSide) {
        KOT::freePngImage(image);
        return kPngTextureTooLarge;
    }
    out.imageWidth = image.width;
    out.imageHeight = image.height;
    out.width = textureSide(image.width);
    out.height = textureSide(image.height);
    const size_t texels = size_t(out.width) * out.height;
    out.pixels = static_cast<uint8_t*>(memAlloc(texels * 4, "png texture"));
    if (!out.pixels) {
        KOT::freePngImage(image);
        out = {};
        return kPngTextureNoMemory;
    }
    // Fills the whole texture with opaque black first; the image then overwrites its corner.
    for (size_t i = 0; i < texels; ++i) KOT::storeU32LE(out.pixels + 4 * i, 0xFF000000u);
    for (uint32_t y = 0; y < image.height; ++y) {
        // Source rows are read as tight: width times bytes per pixel.
        const uint8_t* src = image.pixels + size_t(y) * image.width * image.bytesPerPixel;
        uint8_t* dst = out.pixels + size_t(y) * out.width * 4;
        for (uint32_t x = 0; x < image.width; ++x, src += image.bytesPerPixel) {
            uint32_t argb;
            switch (image.layout) {
            // Grey is copied into R, G and B: 0x80 gives 0xFF808080.
            case KOT::kPngGrey: argb = 0xFF000000u + src[0] * 0x10101u; break;
            case KOT::kPngRgb:
                argb = 0xFF000000u | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
                break;
            case KOT::kPngGreyAlpha: argb = uint32_t(src[1]) << 24 | src[0] * 0x10101u; break;
            // Any other layout is read as R, G, B, A bytes and reordered to ARGB.
            default:
                argb = uint32_t(src[3]) << 24 | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 |
                       src[2];
                break;
            }
            KOT::storeU32LE(dst + 4 * x, argb);
        }
    }
    KOT::freePngImage(image);
    return kPngTextureOk;
}

void freePngTexels(PngTexels& texels) {
    memFree(texels.pixels);
    texels = {};
}

PngTextureResult createTextureFromPng(const uint8_t* bytes, size_t length, TextureHeader** out) {
    *out = nullptr;
    PngTexels texels;
    const PngTextureResult result = pngTexels(bytes, length, texels);
    if (result != kPngTextureOk) return result;
    auto* header = static_cast<TextureHeader*>(memAlloc(sizeof(TextureHeader), "png texture"));
    if (!header) {
        freePngTexels(texels);
        return kPngTextureNoMemory;
    }
    const TextureHeaderWords w =
        textureHeaderWords(texels.width, texels.height, 1, 0, kFormatARGB, 4 * texels.width);
    header->resource.word = w.resource;
    header->resource.handle = w.handle;
    header->lockCount = w.lockCount;
    header->format = w.format;
    header->size = w.size;
    GlDevice* d = gDevice;
    createDeviceTexture(header, texels.pixels, size_t(texels.width) * texels.height * 4, 0, 1, 1,
                        0);
    DeviceTexture* t = deviceTextureOf(header);
    // On the drawing thread the free runs as a render-thread task, where freeTexturePixels expects
    // to run.
    if (onDrawingThread(d)) runOnRenderThread(0, freeTexturePixels, t);
    else freeTexturePixels(t);
    addReference(&header->resource);
    *out = header;
    return kPngTextureOk;
}
