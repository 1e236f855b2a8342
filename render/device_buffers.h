#pragma once
// Device buffers filled from game data: created, locked whole, filled and unlocked (a vertex
// buffer), or built over a heap copy and uploaded with the index data command (an index
// buffer). With EvictTextures a refusal evicts a cached texture and tries again until the
// cache has nothing left to give.
#include "gfx/device.h"

#include <cstdint>

enum class BufferRetry { None, EvictTextures };

// A vertex buffer holding a copy of the bytes, uploaded; null when refused (or no device).
VertexBufferHeader* createFilledVertexBuffer(const uint8_t* bytes, uint32_t byteCount,
                                             BufferRetry retry);
// An index buffer of `count` 16-bit indices read little-endian from the bytes; null when
// refused (or no device).
IndexBufferHeader* createFilledIndexBuffer(const uint8_t* indices, uint32_t count,
                                           BufferRetry retry);
// Releases a buffer made above (null: nothing).
void releaseDeviceBuffer(void* resource);

// The device calls behind the two creates (tests make them refuse).
extern VertexBufferHeader* (*deviceCreateVertexBuffer)(uint32_t length);
extern IndexBufferObject* (*deviceCreateIndexBuffer)(IndexBufferHeader* header, const void* data);
