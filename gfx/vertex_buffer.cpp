#include "gfx/vertex_buffer.h"

#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/handlers.h"
#include "port/mem/heap.h"

VertexBufferHeader* createVertexBuffer(uint32_t length) {
    GlDevice* d = gDevice;
    auto* header = static_cast<VertexBufferHeader*>(memAlloc(sizeof(VertexBufferHeader) + length));
    if (!header) return nullptr;
    header->resource.word = 1;
    header->length = length;
    auto* object = static_cast<VertexBufferObject*>(memAlloc(sizeof(VertexBufferObject)));
    object->data = vertexData(header);
    object->length = length;
    header->resource.handle = takeDeviceHandle(d, object);
    object->pendingCommand = reserveCommand(d, CmdCreateVertexBuffer, 6);
    putPointer(d->ring, object);
    putU64(d->ring, 0); // no declaration: no vertex array object is made
    putWord(d->ring, length);
    putWord(d->ring, kGlStaticDraw);
    commitCommand(d);
    return header;
}

VertexBufferObject* vertexBufferObject(const VertexBufferHeader* header) {
    return static_cast<VertexBufferObject*>(
        deviceObjectOf(gDevice, resourceHandle(&header->resource)));
}

void handleCreateVertexBuffer(GlDevice* d) {
    uint32_t* command = currentCommandHeader(d->ring);
    auto* object = takePointer<VertexBufferObject>(d->ring);
    takeU64(d->ring); // declaration: always null from createVertexBuffer
    const uint32_t length = takeWord(d->ring);
    const uint32_t usage = takeWord(d->ring);
    if (!object) return;
    KOT::ScopedLock lock(d->resourceLock);
    // A release may have cancelled this command after the reader started it.
    if (!commandCancelled(command)) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        object->glName = name;
        bindVertexArrayCached(d->cache, 0);
        bindArrayBufferCached(d->cache, name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), object->data, usage);
    }
    object->pendingCommand = nullptr;
}

void handleDeleteVertexBuffer(GlDevice* d) {
    auto* object = takePointer<VertexBufferObject>(d->ring);
    if (!object) return;
    if (object->glName) {
        GlStateCache& c = d->cache;
        if (c.arrayBuffer == object->glName) bindArrayBufferCached(c, 0);
        for (VertexAttributeSlot& slot : c.attributes)
            if (slot.buffer == object->glName) slot.buffer = 0;
        GLuint name = object->glName;
        glDeleteBuffers(1, &name);
    }
    // No stream may keep pointing at the freed object.
    for (StreamSource& s : d->streams)
        if (s.buffer == object) s.buffer = nullptr;
    memFree(object);
}
