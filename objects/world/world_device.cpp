#include "objects/world/world_device.h"

#include "objects/world/world_block.h"
#include "port/mem/heap.h"
#include "render/interim/texture_stream.h"

#include <cstddef>
#include <cstring>

// Until vertex and index buffers can be filled and uploaded, every mesh is drawn as refused.
void* createWorldVertexBuffer(const uint8_t*, uint32_t) { return nullptr; }
void* createWorldIndexBuffer(const uint8_t*, uint32_t) { return nullptr; }
void releaseWorldBuffer(void*) {}

namespace {

// The staging buffer of the last decode, kept until the next one (or the end of the set-up).
uint8_t* staging = nullptr;

// Until textures and palettes can be made, every list image stays untextured: the drawing
// then draws its objects without an image.
void createListImageResources(uint8_t* record, const uint8_t*, int32_t, int32_t, const uint32_t*) {
    world::put32(record + TextureList::TextureHandle, 0);
    world::put32(record + TextureList::PaletteHandle, 0);
}

} // namespace

void setUpWorldListImage(uint8_t* record, const uint8_t* file, size_t fileSize, size_t recordAt) {
    const int32_t width = world::i16(record), height = world::i16(record + 2);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
    const int32_t pitch = pow2Size(width) < 64 ? 64 : pow2Size(width);
    const int32_t rows = pow2Size(height);
    const size_t stagingSize = static_cast<size_t>(streamedStagingSize(width, height));
    if (staging) memFree(staging);
    staging = static_cast<uint8_t*>(memAlloc(stagingSize + 0x19000, "unnamed_allocation"));
    if (!staging) return;
    std::memset(staging, 0, stagingSize);
    const int64_t streamAt = int64_t(recordAt) + world::i32(record + 8);
    if (streamAt < 0) return;
    const int64_t header = decodeStreamedImage(file, fileSize, recordAt, static_cast<size_t>(streamAt), staging, pitch, rows);
    if (header < 0) return; // a stream that does not fit: untextured
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = boostedPaletteEntry(file + header + i * 4);
    createListImageResources(record, staging, width, height, palette);
}

void finishWorldListImages() {
    if (staging) memFree(staging);
    staging = nullptr;
}

void releaseWorldListImage(uint8_t* record) {
    world::put32(record + TextureList::TextureHandle, 0);
    world::put32(record + TextureList::PaletteHandle, 0);
}
