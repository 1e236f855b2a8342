/*
 * Creates device vertex and index buffers filled from game data. A vertex buffer is made by the
 * device, then locked whole, filled and unlocked. An index buffer is built over one heap block
 * that holds its header followed by native 16-bit indices, then handed to the device and refilled.
 * Both creators share one retry rule: with EvictTextures each refusal evicts one cached texture
 * and tries again, and they give up once nothing is left to evict.
 */
#include "render/device_buffers.h"

#include "gfx/device.h"
#include "kot/system/bytes.h"
#include "port/mem/heap.h"
#include "render/texture_cache.h"

#include <cstring>

// Point at the real device calls by default, so replacing these pointers changes both creators.
VertexBufferHeader* (*deviceCreateVertexBuffer)(uint32_t) = &createVertexBuffer;
IndexBufferObject* (*deviceCreateIndexBuffer)(IndexBufferHeader*, const void*) = &createIndexBuffer;

namespace {

constexpr uint32_t kIndexFormat16 = 101;

// One more try after a refusal: only when asked to and a texture could be evicted.
bool tryAgain(BufferRetry retry) { return retry == BufferRetry::EvictTextures && evictTexture(); }

} // namespace

VertexBufferHeader* createFilledVertexBuffer(const uint8_t* bytes, uint32_t byteCount,
                                             BufferRetry retry) {
    if (!gDevice) return nullptr;
    VertexBufferHeader* buffer = nullptr;
    // Each refusal costs one evicted texture; the loop ends on success or when the cache has
    // nothing left to evict.
    while (!(buffer = deviceCreateVertexBuffer(byteCount)))
        if (!tryAgain(retry)) return nullptr;
    // Locks from offset 0 for the full length, so the copy fills the whole buffer.
    std::memcpy(lockVertexBuffer(buffer, 0, byteCount), bytes, byteCount);
    unlockVertexBuffer(buffer);
    return buffer;
}

IndexBufferHeader* createFilledIndexBuffer(const uint8_t* indices, uint32_t count,
                                           BufferRetry retry) {
    if (!gDevice) return nullptr;
    // Two bytes per index: 300 indices give 600 bytes of data right after the header.
    const uint32_t bytes = 2 * count;
    for (;;) {
        auto* header = static_cast<IndexBufferHeader*>(
            memAllocAligned(sizeof(IndexBufferHeader) + bytes, 0, 4, "unnamed_allocation"));
        if (header) {
            header->resource.word = kResourceIndexBuffer | 1;
            header->reserved[0] = 0; // lock count
            header->reserved[1] = kIndexFormat16;
            header->byteSize = bytes;
            auto* data = reinterpret_cast<uint16_t*>(header + 1);
            // Converts each little-endian pair to a native uint16_t, so the stored data is correct
            // on any host.
            for (uint32_t i = 0; i < count; ++i) data[i] = KOT::loadU16LE(indices + 2 * i);
            if (deviceCreateIndexBuffer(header, data)) {
                refillIndexBuffer(header); // the index data command uploads them
                return header;
            }
            // The refused block is freed, so the next try allocates a fresh header.
            memFree(header);
        }
        if (!tryAgain(retry)) return nullptr;
    }
}

void releaseDeviceBuffer(void* resource) {
    // Does nothing for a null resource or when no device exists.
    if (resource && gDevice) releaseResource(static_cast<ResourceHeader*>(resource));
}
