#pragma once
// Index buffers: a game-side header over index data that stays in game memory, and the render
// thread's object with the OpenGL element buffer.
#include "gfx/resource.h"

#include <cstdint>

struct GlDevice;

struct IndexBufferObject {
    uint32_t* pendingCommand;
    const void* data;
    uint32_t glName;
};

IndexBufferObject* indexBufferObject(const IndexBufferHeader* header);

// Executor handlers of the index buffer commands (set, create, refill, delete).
void handleSetIndices(GlDevice* device);
void handleCreateIndexBuffer(GlDevice* device);
void handleRefillIndexBuffer(GlDevice* device);
void handleDeleteIndexBuffer(GlDevice* device);
