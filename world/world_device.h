#pragma once
// The device work of the world block, kept apart so that the block logic runs without a
// device: the renderer answers it (installWorldDeviceHooks, render/world_device.h). With no
// hooks, no device or a refusing one, every create gives null.
#include <cstddef>
#include <cstdint>

// The renderer's side of the calls below. Absent hooks create nothing.
struct WorldDeviceHooks {
    void* (*createVertexBuffer)(const uint8_t* bytes, uint32_t byteCount) = nullptr;
    void* (*createIndexBuffer)(const uint8_t* indices, uint32_t count) = nullptr;
    void (*releaseBuffer)(void* resource) = nullptr;
    void (*setUpListImage)(uint8_t* record, const uint8_t* file, size_t fileSize, size_t recordAt) = nullptr;
    void (*finishListImages)() = nullptr;
};
extern WorldDeviceHooks worldDeviceHooks;

// A vertex buffer holding a copy of the bytes, uploaded; null when refused.
void* createWorldVertexBuffer(const uint8_t* bytes, uint32_t byteCount);
// An index buffer of 16-bit indices (read little-endian from the bytes), uploaded with
// CmdRefillIndexBuffer; null when refused.
void* createWorldIndexBuffer(const uint8_t* indices, uint32_t count);
// Releases a vertex or index buffer made above (null: nothing).
void releaseWorldBuffer(void* resource);

// Decodes the streamed image of a list record (offsets inside its stream count from the
// record's place in the file) and gives the record's copy a palette (offset 16) and a
// texture (offset 12); a stream that does not fit in the file leaves both 0.
void setUpWorldListImage(uint8_t* record, const uint8_t* file, size_t fileSize, size_t recordAt);
// Frees the staging buffer kept from the last decode.
void finishWorldListImages();
// Releases the record's texture and palette and erases both handles.
void releaseWorldListImage(uint8_t* record);
