#pragma once
// The fields every render-thread device object starts with, the device handle table and the
// release path (the resource header itself is public, in gfx/device.h).
#include "gfx/device.h"

#include <atomic>
#include <cstdint>

// Fields common to device objects. Every device object begins with the pending command:
// the header word of the queued command that creates, fills or uploads it, or null.
struct DeviceObject {
    uint32_t* pendingCommand = nullptr;
    uint16_t minAlpha = 255; // smallest and largest alpha of the pixels
    uint16_t maxAlpha = 0;
    uint32_t glTarget = 0;   // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
    TextureHeader* header = nullptr;
    uint8_t surfaceProxy = 0;
    float texScaleX = 1.0f;
    float texScaleY = 1.0f;
};

// The render-thread object of a surface (the level-0 image of a texture, or the window's).
struct DeviceSurface : DeviceObject {
    uint32_t sampleCount = 0;
    uint32_t renderbuffer = 0;        // colour or depth render buffer, 0 when the texture serves
    uint32_t stencilRenderbuffer = 0; // separate stencil, 0 when none
    // Set by a release on the drawing thread: the surface header whose handle the queued
    // delete clears and gives back once every command before it (a present's blit reads the
    // surface by that handle) has run.
    TextureHeader* releasedSurface = nullptr;
    uint32_t releasedHandle = 0;
};

// Fills the common fields: alpha range (255, 0), target by the header's cube bit, header,
// proxy byte and a texture-coordinate scale of 1.
void setupDeviceObject(DeviceObject* object, TextureHeader* header, uint8_t proxy);

// Handle table (drawing thread). Takes a handle and enters the object; a full table is a
// fatal error.
uint32_t takeDeviceHandle(GlDevice* device, void* object);
// Any thread: a handle whose queued commands have all run. The drawing thread puts it back
// at once; the render thread leaves it for the drawing thread's next take or frame.
void giveBackDeviceHandle(GlDevice* device, uint32_t handle);
// Drawing thread: the handles given back by the render thread go on the free stack.
void reclaimDeviceHandles(GlDevice* device);

// The render-thread end of a release: frees the header's memory.
void freeHeader(void* header);

// Marks a pending command cancelled: opcode byte CmdSkip, word count kept. The render thread
// may be reading that header word at the same moment: both sides access it atomically.
inline void cancelPendingCommand(uint32_t* command) {
    if (command) std::atomic_ref<uint32_t>(*command).fetch_or(0xFF, std::memory_order_relaxed);
}
inline bool commandCancelled(const uint32_t* command) {
    if (!command) return false;
    std::atomic_ref<uint32_t> header(*const_cast<uint32_t*>(command));
    return (header.load(std::memory_order_relaxed) & 0xFF) == 0xFF;
}

// Releases made off the drawing thread while the render thread runs wait here; the drawing
// thread finishes them at its next presentFrame. Returns how many it finished.
uint32_t finishDeferredReleases(GlDevice* device);
