#pragma once
// Textures from PNG images held in memory: the image goes into the top-left corner of a
// power-of-two format-6 texture whose other texels are opaque black.
#include <cstddef>
#include <cstdint>

struct TextureHeader;

inline constexpr uint32_t kPngTextureMaxSide = 4096;

enum PngTextureResult : int32_t {
    kPngTextureOk = 0,
    kPngTextureBadSignature = 1,
    kPngTextureCorrupt = 2,
    kPngTextureTooLarge = 3,
    kPngTextureNoMemory = 4,
};

// The pixel memory of such a texture: width x height 32-bit ARGB words (bytes B, G, R, A),
// port heap, owned by the caller.
struct PngTexels {
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    uint32_t width = 0;  // smallest power of two not below the image width, at least 2
    uint32_t height = 0;
    uint8_t* pixels = nullptr;
};

// Decodes and converts; on failure nothing stays allocated.
PngTextureResult pngTexels(const uint8_t* bytes, size_t length, PngTexels& out);
void freePngTexels(PngTexels& texels);

// Makes the texture (reference count 1). On failure *out is null.
PngTextureResult createTextureFromPng(const uint8_t* bytes, size_t length, TextureHeader** out);
