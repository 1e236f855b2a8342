#pragma once
// Vertex buffers: a game-side header with the vertex data behind it, and the render thread's
// object with the OpenGL buffer. Attributes OpenGL cannot read (packed normals, ARGB colours)
// are converted in the uploaded copy; the game's memory keeps the console form.
#include "gfx/resource.h"
#include "gfx/vertex_format.h"

#include <cstdint>

struct GlDevice;

struct VertexBufferObject {
    uint32_t* pendingCommand;
    uint32_t lockedOffset;
    uint32_t lockedSize;
    uint32_t clientData; // inline draws read the data from memory
    uint8_t* data;
    uint32_t glName;
    uint32_t stride;
    uint32_t length;
    VertexConversionMarks marks; // offsets converted from packed normals or swapped colours
};

inline constexpr uint32_t kGlStaticDraw = 0x88E4;

VertexBufferObject* vertexBufferObject(const VertexBufferHeader* header);

// Render thread: marks the attribute at `offset` (packed normal or colour kind) for
// conversion; a newly marked attribute uploads the whole buffer again, converted. False when
// the stride cannot hold it (zero stride, attribute past the stride): the draw is skipped.
bool markVertexConversion(GlDevice* device, VertexBufferObject* object, uint32_t offset,
                          uint32_t stride, uint8_t kind);
// Render thread: glBufferSubData of [offset, offset + size), clamped to the buffer, converted.
void uploadVertexRange(GlDevice* device, VertexBufferObject* object, uint32_t offset,
                       uint32_t size);

// Executor handlers of the stream source and vertex buffer create, upload and delete
// commands.
void handleSetStreamSource(GlDevice* device);
void handleCreateVertexBuffer(GlDevice* device);
void handleUploadVertexBuffer(GlDevice* device);
void handleDeleteVertexBuffer(GlDevice* device);
