/*
 * Game-side calls allocate a header with the vertex bytes behind it, register a render-thread
 * object under a device handle, and post create, upload and stream commands. The render-thread
 * handlers take their arguments from the ring in the order they were posted, then create or update
 * the OpenGL buffer. When conversion marks exist, they upload a converted copy. A lock records the
 * range that the matching unlock posts for upload. The object's pendingCommand links it to its
 * create command until that handler runs.
 */
#include "gfx/vertex_buffer.h"

#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/handlers.h"
#include "kot/system/assert.h"
#include "port/mem/heap.h"

#include <cstring>

namespace {

// The bytes to upload for [offset, offset + size): the object's own memory, or a converted
// copy when attributes are marked (freed by the caller through `copy`).
const uint8_t* uploadData(const VertexBufferObject* object, uint32_t offset, uint32_t size,
                          uint8_t*& copy) {
    copy = nullptr;
    // With nothing marked, the object's own bytes are uploaded and no copy is made.
    if (object->marks.count == 0) return object->data + offset;
    // A zero size still allocates one byte, so a null result means only allocation failure.
    copy = static_cast<uint8_t*>(memAlloc(size ? size : 1, "vertex upload"));
    // When the allocation fails, the bytes are uploaded unconverted.
    if (!copy) return object->data + offset;
    std::memcpy(copy, object->data + offset, size);
    convertVertexRange(object->marks, copy, offset, size);
    return copy;
}

void bindForUpload(GlDevice* d, uint32_t name) {
    bindVertexArrayCached(d->cache, 0);
    bindArrayBufferCached(d->cache, name);
}

} // namespace

VertexBufferHeader* createVertexBuffer(uint32_t length) {
    GlDevice* d = gDevice;
    // One allocation holds the header followed by length bytes of vertex data.
    auto* header = static_cast<VertexBufferHeader*>(
        memAlloc(sizeof(VertexBufferHeader) + length, "vertex buffer"));
    if (!header) return nullptr;
    auto* object = static_cast<VertexBufferObject*>(memAlloc(sizeof(VertexBufferObject), "vertex buffer"));
    // If the object cannot be allocated, the header is freed so neither leaks.
    if (!object) {
        memFree(header);
        return nullptr;
    }
    header->resource.word = 1;
    header->length = length;
    object->data = vertexData(header);
    object->length = length;
    header->resource.handle = takeDeviceHandle(d, object);
    // No declaration (0): no vertex array object is made.
    object->pendingCommand =
        postCommand(d, CmdCreateVertexBuffer, object, uint64_t(0), length, kGlStaticDraw);
    return header;
}

VertexBufferObject* vertexBufferObject(const VertexBufferHeader* header) {
    return static_cast<VertexBufferObject*>(
        deviceObjectOf(gDevice, resourceHandle(&header->resource)));
}

// The range is stored on the object, so a second lock before unlock replaces the first range. The
// caller writes straight into the header's data.
uint8_t* lockVertexBuffer(VertexBufferHeader* header, uint32_t offset, uint32_t size) {
    if (VertexBufferObject* object = vertexBufferObject(header)) {
        object->lockedOffset = offset;
        object->lockedSize = size;
    }
    ++header->lockCount;
    return vertexData(header) + offset;
}

void unlockVertexBuffer(VertexBufferHeader* header) {
    GlDevice* d = gDevice;
    VertexBufferObject* object = vertexBufferObject(header);
    // An upload is posted even without an object, and the handler ignores a null object.
    postCommand(d, CmdUploadVertexBuffer, object, object ? object->lockedOffset : 0u,
                object ? object->lockedSize : 0u);
    if (header->lockCount) --header->lockCount;
}

void setStreamSource(VertexBufferHeader* header, uint32_t stride) {
    // Arguments are posted as stream 0, object and stride, the order in which
    // handleSetStreamSource takes them.
    postCommand(gDevice, CmdSetStreamSource, 0u, header ? vertexBufferObject(header) : nullptr,
                stride);
}

bool markVertexConversion(GlDevice* d, VertexBufferObject* object, uint32_t offset,
                          uint32_t stride, uint8_t kind) {
    // An already marked attribute needs nothing more. A refused one returns false. A new mark
    // records the stride and uploads the buffer again.
    switch (markConversion(object->marks, offset, stride, kind)) {
    case kMarkAlready:
        return true;
    case kMarkRefused:
        KOT_ASSERT_TEXT(false, "converted attribute fits in the vertex stride");
        return false;
    case kMarkAdded:
        break;
    }
    object->stride = stride;
    // The buffer already on the GPU holds the console form: upload it again, converted.
    if (object->glName && !object->clientData) uploadVertexRange(d, object, 0, object->length);
    return true;
}

void uploadVertexRange(GlDevice* d, VertexBufferObject* object, uint32_t offset, uint32_t size) {
    // The range is clamped to the buffer: length 100, offset 90 and size 20 upload 10 bytes, and
    // offset 100 uploads nothing.
    if (!clampUploadRange(object->length, offset, size)) return;
    bindForUpload(d, object->glName);
    uint8_t* copy = nullptr;
    const uint8_t* data = uploadData(object, offset, size, copy);
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(size), data);
    memFree(copy);
}

void handleSetStreamSource(GlDevice* d) {
    const uint32_t stream = takeWord(d->ring);
    auto* object = takePointer<VertexBufferObject>(d->ring);
    const uint32_t stride = takeWord(d->ring);
    KOT_ASSERT_TEXT(stream < kStreams, "stream index");
    if (stream >= kStreams) return;
    d->streams[stream] = {object, stride};
}

void handleCreateVertexBuffer(GlDevice* d) {
    // The command header is taken before the arguments so it can be checked for cancellation once
    // the lock is held.
    uint32_t* command = currentCommandHeader(d->ring);
    auto* object = takePointer<VertexBufferObject>(d->ring);
    // The declaration word is consumed to keep the ring's reads in step, even though it is unused.
    takeU64(d->ring); // declaration: always null from createVertexBuffer
    const uint32_t length = takeWord(d->ring);
    const uint32_t usage = takeWord(d->ring);
    // A null object returns only after all four arguments are taken, so the ring stays aligned.
    if (!object) return;
    // The lock serializes the cancellation check against a release of the same object.
    KOT::ScopedLock lock(d->resourceLock);
    // A release may have cancelled this command after the reader started it.
    if (!commandCancelled(command)) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        object->glName = name;
        bindForUpload(d, name);
        // The smaller of the command's length and the object's length is uploaded.
        const uint32_t size = length < object->length ? length : object->length;
        uint8_t* copy = nullptr;
        const uint8_t* data = uploadData(object, 0, size, copy);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), data, usage);
        memFree(copy);
    }
    // The command is cleared even when cancelled. An unset glName then still keeps uploads away.
    object->pendingCommand = nullptr;
}

void handleUploadVertexBuffer(GlDevice* d) {
    auto* object = takePointer<VertexBufferObject>(d->ring);
    const uint32_t offset = takeWord(d->ring);
    const uint32_t size = takeWord(d->ring);
    // Still pending: its create was cancelled and never ran.
    if (!object || object->pendingCommand || !object->glName) return;
    uploadVertexRange(d, object, offset, size);
}

void handleDeleteVertexBuffer(GlDevice* d) {
    auto* object = takePointer<VertexBufferObject>(d->ring);
    if (!object) return;
    // Deletion goes through the cache, so cached bindings of the name are kept consistent.
    deleteBufferCached(d->cache, object->glName);
    // No stream may keep pointing at the freed object.
    for (StreamSource& s : d->streams)
        if (s.buffer == object) s.buffer = nullptr;
    releaseConversionMarks(object->marks);
    memFree(object);
}
