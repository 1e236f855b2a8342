#include "objects/world/world_device.h"

#include <cstddef>

// Until vertex and index buffers can be filled and uploaded, every mesh is drawn as refused.
void* createWorldVertexBuffer(const uint8_t*, uint32_t) { return nullptr; }
void* createWorldIndexBuffer(const uint8_t*, uint32_t) { return nullptr; }
void releaseWorldBuffer(void*) {}
void setUpWorldListImage(uint8_t*, const uint8_t*, size_t, size_t) {}
void finishWorldListImages() {}
void releaseWorldListImage(uint8_t*) {}
