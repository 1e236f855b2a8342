#pragma once
// Index buffers: a game-side header over index data that stays in game memory, and the render
// thread's object with the OpenGL element buffer.
#include "gfx/resource.h"

#include <cstdint>

struct GlDevice;

struct IndexBufferHeader {
    ResourceHeader resource; // kind 0x10000
    uint32_t reserved[2];
    uint32_t byteSize; // word 4
};

struct IndexBufferObject {
    uint32_t* pendingCommand;
    const void* data;
    uint32_t glName;
};

// Drawing thread: the object over `data`, a handle in word 1, and its create command.
// Null when out of memory.
IndexBufferObject* createIndexBuffer(IndexBufferHeader* header, const void* data);
// Game code's refill: the object's data is uploaded again (opcode 41).
void refillIndexBuffer(IndexBufferHeader* header);
IndexBufferObject* indexBufferObject(const IndexBufferHeader* header);

// Opcode 39: the index binding (null unbinds).
void setIndices(IndexBufferHeader* header);

// Executor handlers (opcodes 39 to 42).
void handleSetIndices(GlDevice* device);
void handleCreateIndexBuffer(GlDevice* device);
void handleRefillIndexBuffer(GlDevice* device);
void handleDeleteIndexBuffer(GlDevice* device);
