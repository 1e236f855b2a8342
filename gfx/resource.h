#pragma once
// Game-side resource headers and the fields every render-thread device object starts with.
#include <cstdint>

struct GlDevice;

// Word 0: reference count in bits 0-15, kind in bits 16-18, flags above. Word 1: handle.
struct ResourceHeader {
    uint32_t word;
    uint32_t handle; // low 16 bits; 0 = none
};

enum ResourceKind : uint32_t {
    kResourceVertexBuffer = 0,
    kResourceIndexBuffer = 0x10000,
    kResourcePalette = 0x30000,
    kResourceTexture = 0x40000,
};
inline constexpr uint32_t kResourceKindMask = 0x70000;

inline uint32_t resourceKind(const ResourceHeader* h) { return h->word & kResourceKindMask; }
inline uint32_t referenceCount(const ResourceHeader* h) { return h->word & 0xFFFF; }
inline uint32_t resourceHandle(const ResourceHeader* h) { return h->handle & 0xFFFF; }
// Game code takes a reference inline: the low half counts, the high half stays.
inline void addReference(ResourceHeader* h) {
    h->word = (h->word & 0xFFFF0000u) | ((h->word + 1) & 0xFFFF);
}

// Texture and surface header: its words 1-5 are the resource words followed by the lock
// count, the format word and the size word.
struct TextureHeader {
    ResourceHeader resource;
    uint32_t lockCount;
    uint32_t format; // bit 2 cube, bits 8-15 format number, 16-19 levels, 20-27 log2 sizes
    uint32_t size;   // bits 0-11 width - 1, 12-23 height - 1, 24-31 row pitch / 64 - 1
};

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
};

// Fills the common fields: alpha range (255, 0), target by the header's cube bit, header,
// proxy byte and a texture-coordinate scale of 1.
void setupDeviceObject(DeviceObject* object, TextureHeader* header, uint8_t proxy);

// Handle table (drawing thread). Takes a handle and enters the object; a full table is a
// fatal error.
uint32_t takeDeviceHandle(GlDevice* device, void* object);
void returnDeviceHandle(GlDevice* device, uint32_t handle);
// Any thread: a handle whose queued commands have all run. The drawing thread puts it back
// at once; the render thread leaves it for the drawing thread's next take or frame.
void giveBackDeviceHandle(GlDevice* device, uint32_t handle);
// Drawing thread: the handles given back by the render thread go on the free stack.
void reclaimDeviceHandles(GlDevice* device);
// Drawing thread: a free handle (the reclaimed ones first), -1 when the stack is empty.
int32_t takeFreeDeviceHandle(GlDevice* device);
void* deviceObjectOf(GlDevice* device, uint32_t handle);

// Drops one reference; the last one returns the handle, cancels a pending create, queues the
// deletion of the device object and frees the header once the render thread has run every
// command written before. Returns the count left. A count already 0 is reported and stays 0.
uint32_t releaseResource(ResourceHeader* header);
// The render-thread end of a release: frees the header's memory.
void freeHeader(void* header);

// Marks a pending command cancelled: opcode byte 255, word count kept.
inline void cancelPendingCommand(uint32_t* command) {
    if (command) *command = (*command & 0xFFFFFF00u) | 0xFF;
}
inline bool commandCancelled(const uint32_t* command) {
    return command && (*command & 0xFF) == 0xFF;
}

// Releases made off the drawing thread while the render thread runs wait here; the drawing
// thread finishes them at its next presentFrame. Returns how many it finished.
uint32_t finishDeferredReleases(GlDevice* device);
