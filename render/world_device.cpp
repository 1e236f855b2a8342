#include "render/world_device.h"

#include "engine/render_lock.h"
#include "gfx/device.h"
#include "kot/system/bytes.h"
#include "world/world_block.h"
#include "port/mem/heap.h"
#include "port/pointer_handle_map.h"
#include "render/device_buffers.h"
#include "render/tex_image.h"
#include "render/texture_cache.h"
#include "render/texture_stream.h"
#include "world/world_device.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr uint32_t kListTextureFormat = 139; // 8-bit palette indexes, plain rows

// The world's buffers are made the way the models make theirs, without evicting textures.
void* createVertexBuffer(const uint8_t* bytes, uint32_t byteCount) {
    return createFilledVertexBuffer(bytes, byteCount, BufferRetry::None);
}

void* createIndexBuffer(const uint8_t* indices, uint32_t count) {
    return createFilledIndexBuffer(indices, count, BufferRetry::None);
}

// The staging buffer of the decodes, kept and grown from image to image until the end of the
// set-up: one allocation for a level's lists, not one per image.
uint8_t* staging = nullptr;
size_t stagingCapacity = 0;

// The palette, then the texture with the whole staging buffer as its pixels, each registered
// in the record. No free device handle for the palette leaves the image untextured; a texture
// the device refuses leaves only the texture handle 0.
void createListImageResources(uint8_t* record, const uint8_t* texels, int32_t width, int32_t height,
                              const uint32_t* colours) {
    world::put32(record + TextureList::TextureHandle, 0);
    world::put32(record + TextureList::PaletteHandle, 0);
    if (!gDevice) return;
    RenderLockScope lock;
    void* block = memAllocAligned(kPaletteResourceBytes, 0, 4, "unnamed_allocation");
    if (!block) return;
    ResourceHeader* palette = makePaletteResource(block);
    if (resourceHandle(palette) == 0) {
        memFree(block);
        return;
    }
    std::memcpy(paletteEntries(palette), colours, 1024);
    registerField(record + TextureList::PaletteHandle, palette, HandleKind::Palette);

    const uint32_t textureWidth = uint32_t(pow2Ceil(width)), textureHeight = uint32_t(pow2Ceil(height));
    TextureHeader* texture = createTexture(textureWidth, textureHeight, 0, 1, 0, kListTextureFormat);
    if (!texture) return;
    LockedRect rect{};
    lockTexture(texture, 0, &rect);
    const size_t stagingBytes = size_t(streamStagingSize(width, height));
    const size_t textureBytes = size_t(rect.pitch) * textureHeight;
    if (rect.bits) std::memcpy(rect.bits, texels, stagingBytes < textureBytes ? stagingBytes : textureBytes);
    unlockTexture(texture);
    registerField(record + TextureList::TextureHandle, texture, HandleKind::Texture);
}

void setUpListImage(uint8_t* record, const uint8_t* file, size_t fileSize, size_t recordAt) {
    const int32_t width = world::i16(record), height = world::i16(record + 2);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
    // Offsets inside the stream count from the record. A record without a stream header
    // stays untextured before any staging memory is taken: a list of many large images
    // with no streams must not clear megabytes for each of them.
    const int32_t streamAt = world::i32(record + 8);
    if (streamAt < 0 || recordAt >= fileSize) return;
    const uint8_t* base = file + recordAt;
    const size_t baseSize = fileSize - recordAt;
    const uint8_t* header = streamHeaderOf(base, baseSize, uint32_t(streamAt));
    if (!header) return;
    const int32_t pitch = streamStagingPitch(width);
    const int32_t rows = pow2Ceil(height);
    const size_t stagingSize = static_cast<size_t>(streamStagingSize(width, height));
    if (stagingSize + kStagingSpare > stagingCapacity) {
        if (staging) memFree(staging);
        staging = static_cast<uint8_t*>(memAlloc(stagingSize + kStagingSpare, "unnamed_allocation"));
        stagingCapacity = staging ? stagingSize + kStagingSpare : 0;
        if (!staging) return;
    }
    std::memset(staging, 0, stagingSize);
    if (!decodeTextureStream(base, baseSize, uint32_t(streamAt), staging, pitch, rows))
        return; // a stream that does not fit: untextured
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = convertPaletteEntry(header + i * 4, false);
    createListImageResources(record, staging, width, height, palette);
}

void finishListImages() {
    if (staging) memFree(staging);
    staging = nullptr;
    stagingCapacity = 0;
}

} // namespace

void installWorldDeviceHooks() {
    worldDeviceHooks.createVertexBuffer = &createVertexBuffer;
    worldDeviceHooks.createIndexBuffer = &createIndexBuffer;
    worldDeviceHooks.releaseBuffer = &releaseDeviceBuffer;
    worldDeviceHooks.setUpListImage = &setUpListImage;
    worldDeviceHooks.finishListImages = &finishListImages;
}
