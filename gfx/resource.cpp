#include "gfx/resource.h"

#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/fatal.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/texture.h"
#include "port/mem/heap.h"

#include <utility>

namespace {

// Buffer objects begin with the pending-command pointer, like every device object.
uint32_t** pendingOf(void* object) { return static_cast<uint32_t**>(object); }

// Returns the handle, cancels a pending create and queues the delete command.
void releaseBuffer(GlDevice* d, ResourceHeader* header, uint32_t deleteOpcode) {
    const uint32_t handle = resourceHandle(header);
    if (handle == 0) return; // no device object to delete
    void* object = deviceObjectOf(d, handle);
    returnDeviceHandle(d, handle);
    header->handle = 0;
    KOT::ScopedLock lock(d->resourceLock);
    if (object) cancelPendingCommand(*pendingOf(object));
    postCommand(d, deleteOpcode, object);
}

// Steps after the count reached 0. `drawing`: the caller is the ring's writer, so the header
// can be freed behind every command that may still read it.
void finishRelease(GlDevice* d, ResourceHeader* header, bool drawing) {
    switch (resourceKind(header)) {
    case kResourceVertexBuffer:
        releaseBuffer(d, header, CmdDeleteVertexBuffer);
        break;
    case kResourceIndexBuffer:
        releaseBuffer(d, header, CmdDeleteIndexBuffer);
        break;
    case kResourceTexture:
        deleteDeviceTexture(reinterpret_cast<TextureHeader*>(header), 0);
        break;
    case kResourcePalette:
        if (resourceHandle(header)) returnDeviceHandle(d, resourceHandle(header));
        header->handle = 0;
        break;
    default:
        break;
    }
    if (drawing)
        runOnRenderThread(0, freeHeader, header);
    else
        freeHeader(header);
}

} // namespace

void setupDeviceObject(DeviceObject* object, TextureHeader* header, uint8_t proxy) {
    object->minAlpha = 255;
    object->maxAlpha = 0;
    object->glTarget = (header && (header->format & 4)) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    object->header = header;
    object->surfaceProxy = proxy;
    object->texScaleX = 1.0f;
    object->texScaleY = 1.0f;
}

uint32_t takeDeviceHandle(GlDevice* d, void* object) {
    const int32_t handle = takeFreeDeviceHandle(d);
    if (handle <= 0)
        gfxFatal("device handle table exhausted: %d device objects are live",
                 d->handles.capacity);
    d->handles.slots[handle] = object;
    return uint32_t(handle);
}

void setDeviceHandleObject(GlDevice* d, uint32_t handle, void* object) {
    d->handles.slots[handle] = object;
}

void returnDeviceHandle(GlDevice* d, uint32_t handle) {
    // The slot keeps its pointer: the queued delete owns the object now.
    KOT::returnFreeIndex(&d->handles, uint16_t(handle));
}

void giveBackDeviceHandle(GlDevice* d, uint32_t handle) {
    if (onDrawingThread(d)) {
        returnDeviceHandle(d, handle);
        return;
    }
    KOT::ScopedLock lock(d->deferredReleaseLock);
    d->returnedHandles.push_back(handle);
}

void reclaimDeviceHandles(GlDevice* d) {
    std::vector<uint32_t> handles;
    {
        KOT::ScopedLock lock(d->deferredReleaseLock);
        if (d->returnedHandles.empty()) return;
        handles.swap(d->returnedHandles);
    }
    for (uint32_t h : handles) returnDeviceHandle(d, h);
}

int32_t takeFreeDeviceHandle(GlDevice* d) {
    reclaimDeviceHandles(d);
    return KOT::takeFreeIndex(&d->handles);
}

void* deviceObjectOf(GlDevice* d, uint32_t handle) {
    if (handle == 0 || int32_t(handle) >= d->handles.slotCount) return nullptr;
    return d->handles.slots[handle];
}

uint32_t releaseResource(ResourceHeader* header) {
    GlDevice* d = gDevice;
    const uint32_t count = referenceCount(header);
    if (count == 0) {
        // A release too many: the count stays 0 rather than wrapping to 0xFFFF.
        if (d)
            reportCommandFault(d, kFaultReleaseAtZero, "reference count > 0 at release");
        else
            KOT_ASSERT_TEXT(count > 0, "reference count > 0 at release");
        return 0;
    }
    setResourceWord(header, (resourceWord(header) & 0xFFFF0000u) | (count - 1));
    if (count - 1) return count - 1;
    const bool drawing = onDrawingThread(d);
    if (!drawing && renderThreadRunning(d)) {
        // The header may still be read by queued commands, and only the drawing thread may
        // write the ring: its next presentFrame finishes this release.
        KOT::ScopedLock lock(d->deferredReleaseLock);
        d->deferredReleases.push_back(header);
        return 0;
    }
    finishRelease(d, header, drawing);
    return 0;
}

void freeHeader(void* header) { memFree(header); }

uint32_t finishDeferredReleases(GlDevice* d) {
    reclaimDeviceHandles(d);
    std::vector<ResourceHeader*> pending;
    {
        KOT::ScopedLock lock(d->deferredReleaseLock);
        pending.swap(d->deferredReleases);
    }
    for (ResourceHeader* header : pending) finishRelease(d, header, true);
    return uint32_t(pending.size());
}
