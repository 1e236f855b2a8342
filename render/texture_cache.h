#pragma once
// Texture images and the texture cache: the fix-up of ".tex" images into device textures and
// palettes, their release, and the 512-slot cache of streamed images with its 64-entry
// upload ring, decoded once per frame between the logic pass and frame end. Main thread;
// device work under the render lock.
#include <cstddef>
#include <cstdint>

struct LockedRect;
struct ResourceHeader;
struct TextureHeader;

inline constexpr int32_t kTextureCacheSlots = 512;
inline constexpr int32_t kUploadRingEntries = 64;
inline constexpr int32_t kStaticPaletteSlots = 400;
// Spare memory the room trial and the staging buffer ask for beyond the staging bytes.
inline constexpr int32_t kStagingSpare = 0x19000;
// Device formats: 32-bit texels, 8-bit palette indexes, the room trial's 8-bit layout.
inline constexpr uint32_t kTexFormat32 = 63, kTexFormat8 = 139, kTexFormatTrial = 11;

// Fixes a ".tex" record of `size` bytes up (under the caller's render lock) and returns the
// bytes its lump entry must keep: 56 for an image with a device texture, all of them for
// plain data. An image whose texels do not fit the entry, or that the device refuses while
// nothing can be evicted, gets no texture (reported once). Streamed images are left alone.
int32_t fixUpTexture(uint8_t* image, int32_t size);
void releaseTexture(uint8_t* image);

void initTextureCache();
void resetTextureCache();
// Set by initTextureCache and resetTextureCache; the voice streams wait for it.
extern uint8_t textureCacheReady;
// Dropped when the ring is full (63 waiting).
void queueTextureUpload(uint8_t* image);
void processTextureUploads();
// Nonzero while the ring is not empty or before initTextureCache.
int32_t textureUploadsPending();
// Frees one cache slot; false when none could be taken.
bool evictTexture();

// The world texture data the stream offsets count from (the world set-up sets it, its
// release clears it).
void setWorldTextureData(const uint8_t* data, size_t size);

// A stored palette entry (red, green, blue, alpha) as a device word alpha << 24 | red << 16 |
// green << 8 | blue; colours are pushed away from their mean by 1.3 unless `keep`.
uint32_t convertPaletteEntry(const uint8_t* rgba, bool keep);

// The device calls the cache makes on its textures (createTexture, lockTexture, unlockTexture
// and releaseResource): tests swap the maker to make the device refuse, and the texture fuzz
// target all four for textures of plain memory. Palettes keep the device's own calls.
extern TextureHeader* (*textureCacheCreateTexture)(uint32_t width, uint32_t height, uint32_t unused,
                                                   uint32_t levels, uint32_t usage, uint32_t format);
extern void (*textureCacheLockTexture)(TextureHeader* texture, uint32_t level, LockedRect* out);
extern void (*textureCacheUnlockTexture)(TextureHeader* texture);
extern uint32_t (*textureCacheReleaseTexture)(ResourceHeader* texture);

// Inspection for tests: the image in a slot, the cursor, the ring's waiting count, the
// number of static palette slots taken.
const uint8_t* textureCacheSlot(int32_t slot);
int32_t textureCacheCursor();
int32_t uploadRingWaiting();
int32_t staticPalettesTaken();
