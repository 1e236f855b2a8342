#pragma once
// PNG images written with libpng's own writer, plus damaged variants of them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct PngDesc {
    uint32_t width = 1;
    uint32_t height = 1;
    int colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    // width * height * channels samples, row by row, each within the bit depth
    // (palette images: one index per pixel).
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;      // 3 bytes per entry (palette images)
    std::vector<uint8_t> transparency; // tRNS alpha per palette entry; empty: no tRNS chunk
    int transparentGrey = -1;          // grey images: tRNS grey value; -1: no tRNS chunk
};

int pngChannels(int colourType);

// The encoded file; empty when libpng refused the request.
std::vector<uint8_t> buildPng(const PngDesc& desc);

// A description filled with a deterministic pattern that uses the whole sample range (palette
// images get a 16-entry palette, with a transparency chunk when withTransparency is set).
PngDesc patternPng(int colourType, int bitDepth, uint32_t width, uint32_t height,
                   bool interlaced = false, bool withTransparency = false);

// One colour over the whole image, as 8-bit RGB (RGB colour type, depth 8).
PngDesc solidRgbPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b);

// What a decoder that widens to 8 bits should give: tight rows of 8-bit samples, grey below
// 8 bits scaled up (1 bit: 0/255, 2 bits: x85, 4 bits: x17), 16 bits by the high byte,
// palette entries expanded to RGB, or RGBA when a transparency chunk exists.
std::vector<uint8_t> expectedPixels8(const PngDesc& desc);
// Bytes per decoded pixel for that expectation.
int expectedBytesPerPixel(const PngDesc& desc);

// Writes a picture kept for a person to look at as an 8-bit RGB file, making its folder:
// `pixels` holds its rows top first, `channels` (3 RGB, 4 RGBA, the alpha dropped) bytes a pixel.
void keepRgbPicture(const std::filesystem::path& file, uint32_t width, uint32_t height,
                    const uint8_t* pixels, int channels);

// Damaged variants.
std::vector<uint8_t> pngWithBadSignature(std::vector<uint8_t> png);
std::vector<uint8_t> pngTruncated(const std::vector<uint8_t>& png, size_t keep);
// Flips a bit of the stored CRC of the first chunk of that type ("IHDR", "IDAT" ...).
std::vector<uint8_t> pngWithBadCrc(std::vector<uint8_t> png, const std::string& chunk);
// Recomputes the stored CRC of every whole chunk after the signature (walking by the declared
// lengths until one runs past the end): damage elsewhere stays, so fuzzing gets past the
// chunk checks to the decoder.
std::vector<uint8_t> pngWithChunkCrcsFixed(std::vector<uint8_t> png);
// Cuts the file at its first IDAT and puts there a chunk of that type that declares `length` bytes but holds only
// `held` of them (the file ends there), with a CRC over what it holds.
std::vector<uint8_t> pngWithOversizedChunk(std::vector<uint8_t> png, const std::string& type,
                                           uint32_t length, size_t held);
// Rewrites the declared width and height in IHDR, with a matching CRC, so only the size is off.
std::vector<uint8_t> pngWithDeclaredSize(std::vector<uint8_t> png, uint32_t width, uint32_t height);

} // namespace testsupport
