/*
 * Index buffers go from game memory to OpenGL element buffers. The caller side allocates an
 * IndexBufferObject, ties it to the header's device handle and posts a create command. On the
 * render thread, the handler makes the element buffer from the game-memory data, unless the
 * command was cancelled. After that, refills upload the same data again, the set command makes the
 * object current together with a base vertex, and delete releases the GL buffer and frees the
 * object. pendingCommand stays non-null until the create handler has run.
 */
#include "gfx/index_buffer.h"

#include "gfx/command_opcode.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "port/mem/heap.h"

IndexBufferObject* createIndexBuffer(IndexBufferHeader* header, const void* data) {
    GlDevice* d = gDevice;
    // An allocation failure returns null before any handle is taken or command posted.
    auto* object = static_cast<IndexBufferObject*>(memAlloc(sizeof(IndexBufferObject), "index buffer"));
    if (!object) return nullptr;
    object->data = data;
    // The handle is stored before the create is posted, so indexBufferObject(header) finds the
    // object at once.
    header->resource.handle = takeDeviceHandle(d, object);
    // The posted command's address stays here until handleCreateIndexBuffer clears it, which lets
    // refills tell a create that has not run.
    object->pendingCommand = postCommand(d, CmdCreateIndexBuffer, object, header->byteSize);
    return object;
}

IndexBufferObject* indexBufferObject(const IndexBufferHeader* header) {
    return static_cast<IndexBufferObject*>(
        deviceObjectOf(gDevice, resourceHandle(&header->resource)));
}

void refillIndexBuffer(IndexBufferHeader* header) {
    postCommand(gDevice, CmdRefillIndexBuffer, indexBufferObject(header), header->byteSize);
}

void setIndices(IndexBufferHeader* header) {
    // A null header posts a null object, and handleSetIndices then clears the current index
    // buffer. The second word, 0, becomes baseVertex.
    postCommand(gDevice, CmdSetIndices, header ? indexBufferObject(header) : nullptr, 0u);
}

void handleSetIndices(GlDevice* d) {
    d->indexBuffer = takePointer<IndexBufferObject>(d->ring);
    d->baseVertex = takeWord(d->ring);
}

void handleCreateIndexBuffer(GlDevice* d) {
    // The command header is captured before its payload is read, because commandCancelled tests it
    // after the reads.
    uint32_t* command = currentCommandHeader(d->ring);
    auto* object = takePointer<IndexBufferObject>(d->ring);
    const uint32_t size = takeWord(d->ring);
    if (!object) return;
    KOT::ScopedLock lock(d->resourceLock);
    if (!commandCancelled(command)) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        object->glName = name;
        // Vertex array 0 is bound first because the element-buffer binding belongs to the bound
        // vertex array. Binding with another array current would change that array's indices.
        bindVertexArrayCached(d->cache, 0);
        bindElementBufferCached(d->cache, name);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size), object->data, GL_STATIC_DRAW);
    }
    // This is cleared on the cancelled path too, so the create is no longer pending either way.
    object->pendingCommand = nullptr;
}

void handleRefillIndexBuffer(GlDevice* d) {
    auto* object = takePointer<IndexBufferObject>(d->ring);
    const uint32_t size = takeWord(d->ring);
    // A create that was cancelled never ran: nothing to fill.
    if (!object || object->pendingCommand || !object->glName) return;
    bindVertexArrayCached(d->cache, 0);
    bindElementBufferCached(d->cache, object->glName);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size), object->data, GL_STATIC_DRAW);
}

void handleDeleteIndexBuffer(GlDevice* d) {
    auto* object = takePointer<IndexBufferObject>(d->ring);
    if (!object) return;
    deleteBufferCached(d->cache, object->glName);
    // A deleted object must not stay the device's current index buffer.
    if (d->indexBuffer == object) d->indexBuffer = nullptr;
    memFree(object);
}
