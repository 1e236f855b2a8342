#pragma once
// The whole-block check that runs before the world fix-up rewrites anything: every offset,
// count and index of a world entry as stored in its lump (offsets from the block start).
#include <cstddef>
#include <cstdint>

struct WorldCheck {
    // One past the last byte that anything reads once the fix-up is done (the vertex and
    // index data are copied into device buffers and not read again).
    int64_t readEnd = 0;
};

// True when the block is sound; otherwise `why` receives one line naming the first fault.
bool checkWorldBlock(const uint8_t* block, size_t size, WorldCheck* out, char* why,
                     size_t whySize);
