#pragma once
// Surfaces: the level-0 image of a texture as a render target, with the render buffers a
// texture cannot serve itself; the description query; the read-back of the current picture.
#include <cstdint>

struct GlDevice;
struct TextureHeader;
struct DeviceSurface;

struct SurfaceDesc {
    uint32_t format;
    uint32_t type; // left as the caller set it
    uint32_t usage;
    uint32_t size;
    uint32_t multisample;
    uint32_t width;
    uint32_t height;
};

// Drawing thread (queued as opcodes 6 and 7 there, done at once elsewhere).
void createSurface(TextureHeader* surface, int needsRenderBuffer, TextureHeader* texture,
                   int recreate, uint32_t samples);
void releaseSurface(TextureHeader* surface, int keepObject);
// Format, usage 0, size word, multisample 0x11 and the unscaled size. Returns 0.
int getTextureDesc(TextureHeader* header, uint32_t ignored, SurfaceDesc* out);
// Drawing side: opcode 4 (no game code writes it).
void readBackTexture(TextureHeader* header);

// Render thread: the work of opcodes 6 and 7 and of the read-back.
void createSurfaceBuffers(GlDevice* device, TextureHeader* surface, int needsRenderBuffer,
                          int recreate);
void deleteSurfaceNow(GlDevice* device, DeviceSurface* surface, int keepObject);
void readBackPixels(GlDevice* device, TextureHeader* header);

// Executor handlers (opcodes 4, 6, 7).
void handleReadBack(GlDevice* device);
void handleCreateSurface(GlDevice* device);
void handleDeleteSurface(GlDevice* device);
