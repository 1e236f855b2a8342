#pragma once
// A device of plain memory for the texture cache: the cache's four device calls
// (textureCacheCreateTexture and its lock, unlock and release) answered by textures held in
// heap vectors, so that the game's own texture fix-up and release run without OpenGL and any
// stray access is seen by the address sanitizer. Textures the memory device never made (or
// has taken back already) count as faults when locked, unlocked or released.
#include "gfx/device.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// A texture of plain memory: the header the cache holds, then the rows it locks (each a whole
// number of 64-byte steps, as the device's linear textures have them).
struct MemoryTexture {
    TextureHeader header{};
    uint32_t width = 0, height = 0, texelBytes = 0, pitch = 0;
    std::vector<uint8_t> bits;
};

// Puts the memory device behind the texture cache (and empties it); restoreDeviceTextures
// puts the graphics device's calls back.
void installMemoryTextures();
void restoreDeviceTextures();

// Textures made and not yet released, the newest last.
const std::vector<MemoryTexture*>& memoryTexturesLive();
// Textures made since installMemoryTextures.
size_t memoryTexturesMade();
// Locks, unlocks and releases of textures the memory device did not hold.
size_t memoryTextureFaults();
// The texture whose header (or resource header) this is, or null.
MemoryTexture* memoryTextureOf(const void* header);
// Frees every live texture (after a fault, so the next case starts empty).
void freeMemoryTextures();

} // namespace testsupport
