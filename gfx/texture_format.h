#pragma once
// Console texture format numbers (0-215): their classes, texel sizes, level sizes, the header
// words a texture of a format gets, and the OpenGL image each uploadable format becomes.
// Pure functions: no OpenGL calls here.
#include <cstddef>
#include <cstdint>

// Format numbers the device treats by name.
enum TextureFormatNumber : uint32_t {
    kFormatL8 = 0,
    kFormatAL44 = 1,
    kFormatARGB4444 = 4,
    kFormatRGB565 = 5,
    kFormatARGB = 6,
    kFormatXRGB = 7,
    kFormatP8 = 11,
    kFormatDxt1 = 12,
    kFormatDxt3 = 14,
    kFormatDxt5 = 15,
    kFormatLinRGB565 = 17,
    kFormatLinARGB = 18,
    kFormatLinL8 = 19,
    kFormatLinLA = 22,
    kFormatA8 = 25,
    kFormatLA = 26,
    kFormatLinAL44 = 27,
    kFormatLinARGB4444 = 29,
    kFormatLinXRGB = 30,
    kFormatLinA8 = 31,
    kFormatLinLA2 = 32,
    kFormatLA2 = 41,
    kFormatDepthStencil = 42,
    kFormatDepth16 = 44,
    kFormatDepthStencilB = 46,
    kFormatDepth16B = 48,
    kFormatRGBA = 58,
    kFormatARGBBytes = 59,
    kFormatLinRGBA = 63,
    kFormatLinARGBBytes = 64,
    kFormatRGBA4444 = 80,
    kFormatRGBA5551 = 81,
    kFormatRGB565Rev = 82,
    kFormatDepth24 = 86,
    kFormatLinRGBX = 129,
    kFormatLinP8 = 139,
    kFormatLinRGBA4444 = 208,
    kFormatLinRGBA5551 = 209,
    kFormatLinRGB565Rev = 210,
    kFormatDepth24B = 214,
};

bool isSwizzledFormat(uint32_t format);
bool isBlockFormat(uint32_t format);
// Neither swizzled nor block-compressed: rows padded to 64 bytes.
inline bool isLinearFormat(uint32_t format) {
    return !isSwizzledFormat(format) && !isBlockFormat(format);
}
// Formats whose pixels carry alpha (the alpha range of an unscanned level starts at 0).
bool formatHasAlpha(uint32_t format);

// 0 for formats without a whole number of bytes per texel (block formats 14, 15, 93, 94 and
// 98 count as 1).
uint32_t formatBytesPerTexel(uint32_t format);
uint32_t formatBitsPerTexel(uint32_t format);

// Bytes of one level of width x height texels in console memory.
size_t levelByteSize(uint32_t format, uint32_t width, uint32_t height);

// Words 1-5 of a texture header (resource word, handle, lock count, format word, size word).
struct TextureHeaderWords {
    uint32_t resource;
    uint32_t handle;
    uint32_t lockCount;
    uint32_t format;
    uint32_t size;
};
// Only the low seven usage flags reach the resource word.
TextureHeaderWords textureHeaderWords(uint32_t width, uint32_t height, uint32_t levels,
                                      uint32_t usage, uint32_t format, uint32_t pitch);

// Width and height of a texture by its header words: from the size word for render targets,
// surfaces, surface proxies and linear formats, else from the log2 fields of the format word.
// Not scaled.
void textureSizeOfWords(uint32_t resourceWord, uint32_t formatWord, uint32_t sizeWord,
                        bool surfaceProxy, uint32_t& width, uint32_t& height);

// What the upload does to a level's texels before OpenGL sees them.
enum TexelConversion : uint8_t {
    kConvertNone,
    kConvertExpandAL44,   // 1 byte -> luminance, alpha bytes (new buffer)
    kConvertRotate4444,   // 16-bit ARGB rotated left by 4 bits (new buffer)
    kConvertSwapRedBlue,  // bytes 0 and 2 exchanged in place
    kConvertOpaqueSwap,   // alpha byte 3 set to 255, then bytes 0 and 2 exchanged (in place)
    kConvertOpaque,       // alpha byte set to 255 in place
    kConvertRotateRight8, // 32-bit value rotated right by 8 bits in place
    kConvertPalette,      // indices expanded through the palette first
    kConvertCompressed,   // block data, uploaded compressed or decoded in software
};

struct GlImageFormat {
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
};

struct UploadFormat {
    GlImageFormat gl;
    TexelConversion conversion;
};

// The OpenGL image of an uploadable format, by the device's capability rows; false for a
// format that is not uploaded. Palette formats report kConvertPalette and no OpenGL image
// (the expanded format decides); compressed formats give the compressed internal format.
bool uploadFormatOf(uint32_t format, const uint32_t* caps, UploadFormat& out);

// Storage of a render-target texture allocated without data; all three GL_INVALID_ENUM for
// formats without one.
GlImageFormat glFormatForStorage(uint32_t format, const uint32_t* caps);
bool hasStorageFormat(uint32_t format, const uint32_t* caps);

inline constexpr uint32_t kGlInvalidEnum = 0x500;
