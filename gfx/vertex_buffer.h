#pragma once
// Vertex buffers: a game-side header with the vertex data behind it, and the render thread's
// object with the OpenGL buffer.
#include "gfx/resource.h"

#include <cstdint>

struct VertexBufferHeader {
    ResourceHeader resource; // kind 0, count 1 at creation
    uint32_t lockCount;
    uint32_t length; // bytes of vertex data following the header
};

inline uint8_t* vertexData(VertexBufferHeader* header) {
    return reinterpret_cast<uint8_t*>(header + 1);
}

struct VertexBufferObject {
    uint32_t* pendingCommand;
    uint32_t lockedOffset;
    uint32_t lockedSize;
    uint32_t clientData; // inline draws read the data from memory
    uint8_t* data;
    uint32_t glName;
    uint32_t stride;
    uint32_t length;
    uint64_t normalMask; // attribute offsets converted from packed normals
    uint64_t colourMask; // attribute offsets whose colour bytes were swapped
};

inline constexpr uint32_t kGlStaticDraw = 0x88E4;

// Drawing thread: a new buffer of `length` bytes with reference count 1; its OpenGL buffer is
// made when the render thread reaches the create command.
VertexBufferHeader* createVertexBuffer(uint32_t length);
VertexBufferObject* vertexBufferObject(const VertexBufferHeader* header);
