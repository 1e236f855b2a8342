#pragma once
// Textures: the game-side header with its pixel memory, the render thread's object with the
// OpenGL texture, the upload after an unlock, the lazy per-texture sampler state applied at
// draw time, and deletion.
#include "gfx/resource.h"
#include "gfx/texture_size.h"

#include <cstddef>
#include <cstdint>

struct GlDevice;
struct TextureStage;

// Applicable sampler parameters of a texture.
enum SamplerParameter : uint32_t {
    kSamplerWrapS = 0x1,
    kSamplerWrapT = 0x2,
    kSamplerMag = 0x4,
    kSamplerMin = 0x8,
    kSamplerMipMin = 0x10,
    kSamplerPalette = 0x20,
    kSamplerAniso = 0x40,
    kSamplerBorder = 0x80,
    kSamplerCompareFunc = 0x100,
    kSamplerCompareMode = 0x200,
};

inline constexpr int kTextureUnits = 4;
inline constexpr uint32_t kUploadUnit = 4; // uploads never disturb the stage units

struct DeviceTexture : DeviceObject {
    uint32_t sampleCount = 0;
    uint32_t glName = 0;
    uint8_t linearPixels = 0; // the pixel memory holds plain rows (PNG images)
    uint8_t* pixels = nullptr;
    size_t pixelBytes = 0;   // readable bytes from `pixels`
    uint8_t specified = 0;   // the OpenGL image exists: later uploads replace its texels
    uint32_t appliedStates[32] = {};
    const void* appliedPalette = nullptr;
    uint32_t applicableMask = 0xDF;
    uint32_t appliedCompareFunc = 0;
    uint32_t appliedSamplerKind = 0;
    TextureHeader surfaceHeader{}; // level 0 as a surface
    // Set by a release: the handle its queued delete gives back once every command before it
    // (which names the texture by this handle) has run.
    uint32_t releasedHandle = 0;
};

// Device objects of textures and surfaces.
DeviceTexture* deviceTextureOf(const TextureHeader* header);

// Makes the device texture of a header (queued on the drawing thread, at once elsewhere);
// `pixels` + header word 2 is its pixel memory of `pixelBytes` bytes.
void createDeviceTexture(TextureHeader* header, uint8_t* pixels, size_t pixelBytes,
                         int recreate, int allocateNow, int linearPixels, uint32_t samples);
// Render thread (or a thread with the context): allocates a target's storage or uploads
// every level of the pixel memory.
void uploadTexture(GlDevice* device, const TextureHeader* header, DeviceTexture* texture,
                   const void* palette, uint32_t samples);
// Render thread, at draw time: applies the stage's texture and sampler state on `unit`.
void bindStageTexture(GlDevice* device, TextureStage* stage, uint32_t unit, uint32_t samplerKind);
// Releases the device texture (and its surface); keepObject keeps both objects and handles.
void deleteDeviceTexture(TextureHeader* header, int keepObject);
// Render thread: forgets the texture on every unit that last applied it.
void unbindTextureEverywhere(GlDevice* device, DeviceTexture* texture);
// CmdCallback function: the OpenGL texture is made again empty; the next bind uploads.
void dropTextureStorage(void* deviceTexture);

// The resize reaction's part (drawing thread): the window's surfaces and every window-scaled
// texture and surface take the new back-buffer size (width, height); textures are released
// keeping their objects and made again, surfaces get new storage.
void rescaleWindowTargets(GlDevice* device, int32_t width, int32_t height);

// Drawing side: the read-back of the current picture into the texture's pixel memory (no game
// code writes it); the render thread's work of it.
void readBackTexture(TextureHeader* header);
void readBackPixels(GlDevice* device, TextureHeader* header);

// Executor handlers of the texture create, upload, mipmap, delete and read-back commands.
void handleReadBack(GlDevice* device);
void handleCreateTexture(GlDevice* device);
void handleUploadTexture(GlDevice* device);
void handleGenerateMipmaps(GlDevice* device);
void handleDeleteTexture(GlDevice* device);

// Creation pitch: the power of two at or above the width (at least 2) times the texel bytes
// (half for half-byte block formats), at least 64.
uint32_t creationPitch(uint32_t width, uint32_t format);
