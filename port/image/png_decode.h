#pragma once
// PNG images held in memory, decoded to tight rows of 8-bit samples. Shared by the splash
// screen and the texture code. Every read is bounded by the buffer; corrupt data, a wrong
// signature or an oversized image gives an error code, never a crash.
#include <cstddef>
#include <cstdint>

namespace KOT {

// Largest width or height accepted.
constexpr uint32_t kPngMaxSide = 8192;

enum PngResult : int32_t {
    kPngOk = 0,
    kPngBadSignature = 1, // fewer than 8 bytes, or not the PNG signature
    kPngCorrupt = 2,      // libpng reported an error (CRC, truncation, bad zlib data ...)
    kPngTooLarge = 3,     // wider or taller than kPngMaxSide
    kPngNoMemory = 4,
};

// Layout of the decoded rows (libpng's colour type numbers). Palette images come out as RGB,
// or RGBA when they carry a transparency chunk; grey below 8 bits is widened to 8 bits and
// 16-bit samples keep their high byte.
enum PngLayout : int32_t {
    kPngGrey = 0,      // 1 byte per pixel
    kPngRgb = 2,       // 3 bytes per pixel
    kPngGreyAlpha = 4, // 2 bytes per pixel
    kPngRgba = 6,      // 4 bytes per pixel
};

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t layout = kPngGrey;
    uint32_t bytesPerPixel = 0;
    // height rows of width * bytesPerPixel bytes, no padding; owned (freePngImage).
    uint8_t* pixels = nullptr;
    // libpng's message (or ours) when decoding failed; empty on success.
    char message[96] = {};
};

// Decodes data[0, size). On failure the image holds no pixels and the message says why.
PngResult decodePng(const uint8_t* data, size_t size, PngImage& image);
void freePngImage(PngImage& image);

} // namespace KOT
