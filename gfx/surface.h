#pragma once
// Surfaces: the level-0 image of a texture as a render target, with the render buffers a
// texture cannot serve itself; the description query. Textures build on surfaces, never the
// other way round.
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

// Drawing thread (queued as CmdCreateSurface and CmdDeleteSurface there, done at once elsewhere).
void createSurface(TextureHeader* surface, int needsRenderBuffer, TextureHeader* texture,
                   int recreate, uint32_t samples);
void releaseSurface(TextureHeader* surface, int keepObject);
// Format, usage 0, size word, multisample 0x11 and the unscaled size. Returns 0.
int getTextureDesc(TextureHeader* header, uint32_t ignored, SurfaceDesc* out);

// Render thread: the work of the surface create and delete commands.
void createSurfaceBuffers(GlDevice* device, TextureHeader* surface, int needsRenderBuffer,
                          int recreate);
void deleteSurfaceNow(GlDevice* device, DeviceSurface* surface, int keepObject);

// Executor handlers of the surface create and delete commands.
void handleCreateSurface(GlDevice* device);
void handleDeleteSurface(GlDevice* device);
