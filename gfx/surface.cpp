/*
 * Manages render-target surfaces: createSurface registers a DeviceSurface under the texture
 * header's device handle. On the drawing thread it queues CmdCreateSurface, which
 * handleCreateSurface later turns into render buffers; on any other thread it builds them at once.
 * releaseSurface cancels any create still queued, then either queues CmdDeleteSurface, whose
 * handler frees the surface and gives the handle back, or deletes at once. pendingCommand ties a
 * surface to its queued create, and resourceLock keeps the handler's cancellation check and work
 * from interleaving with a release.
 */
#include "gfx/surface.h"

#include "gfx/capabilities.h"
#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_target.h"
#include "gfx/texture_format.h"
#include "gfx/texture_size.h"

namespace {

// Formats 42 and 46 get one depth-stencil buffer when the combined capability exists. Otherwise
// they fall through to the depth choices, and createSurfaceBuffers adds a separate stencil buffer.
// For example, 42 with only D3DCAP_DEPTH24 gives GL_DEPTH_COMPONENT24 plus GL_STENCIL_INDEX8.
// Formats 44 and 48 always get 16-bit depth, and unlisted formats get kGlInvalidEnum.
uint32_t renderBufferFormat(const GlDevice* d, uint32_t format) {
    switch (format) {
    case 0: case 1: case 19: case 25: case 26: case 27: case 31: case 32:
        return GL_LUMINANCE_ALPHA;
    case 6: case 7: case 18: case 30: case 58: case 63: case 129:
        return GL_RGBA8;
    default:
        break;
    }
    const bool packed = format == 42 || format == 46;
    if (packed && d->caps[D3DCAP_COMBINED_DEPTH_STENCIL]) return GL_DEPTH24_STENCIL8;
    const bool deep = packed || format == 86 || format == 214;
    if (deep && d->caps[D3DCAP_DEPTH24]) return GL_DEPTH_COMPONENT24;
    if (deep || format == 44 || format == 48) return GL_DEPTH_COMPONENT16;
    return kGlInvalidEnum;
}

uint32_t makeRenderBuffer(uint32_t internalFormat, uint32_t width, uint32_t height,
                          uint32_t samples) {
    // The current renderbuffer binding is saved and restored, so the caller's binding is unchanged
    // afterwards.
    GLint saved = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &saved);
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    // A sample count of 0 selects single-sample storage.
    if (samples)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), internalFormat,
                                         GLsizei(width), GLsizei(height));
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, GLsizei(width), GLsizei(height));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(saved));
    return name;
}

void deleteRenderBuffers(DeviceSurface* s) {
    GLuint names[2] = {s->renderbuffer, s->stencilRenderbuffer};
    if (names[0]) glDeleteRenderbuffers(1, &names[0]);
    if (names[1]) glDeleteRenderbuffers(1, &names[1]);
    // Both names are zeroed, so a second call deletes nothing.
    s->renderbuffer = s->stencilRenderbuffer = 0;
}

DeviceSurface* surfaceOf(GlDevice* d, const TextureHeader* surface) {
    auto* object = static_cast<DeviceObject*>(deviceObjectOf(d, resourceHandle(&surface->resource)));
    // The static cast below is valid only for objects flagged with surfaceProxy; anything else
    // gives null.
    if (!object || !object->surfaceProxy) return nullptr;
    return static_cast<DeviceSurface*>(object);
}

} // namespace

void createSurface(TextureHeader* surface, int needsRenderBuffer, TextureHeader* texture,
                   int recreate, uint32_t samples) {
    GlDevice* d = gDevice;
    DeviceSurface* s = nullptr;
    // A new surface takes a reference on the header's resource and a device handle. On recreate,
    // the stored sample count is kept and samples goes unused.
    if (!recreate) {
        s = new DeviceSurface();
        setupDeviceObject(s, texture, 1);
        s->stencilRenderbuffer = 0;
        addReference(&surface->resource);
        surface->resource.handle = takeDeviceHandle(d, s);
        s->sampleCount = samples;
    } else {
        s = surfaceOf(d, surface);
        if (!s) return;
    }
    if (onDrawingThread(d)) {
        uint32_t* command = postCommand(d, CmdCreateSurface, surface, uint64_t(needsRenderBuffer),
                                        uint32_t(recreate));
        // Only the first queued, unrun command is remembered; later posts leave it in place.
        if (!s->pendingCommand) s->pendingCommand = command;
    } else {
        createSurfaceBuffers(d, surface, needsRenderBuffer, recreate);
    }
}

void createSurfaceBuffers(GlDevice* d, TextureHeader* surface, int needsRenderBuffer,
                          int recreate) {
    DeviceSurface* s = surfaceOf(d, surface);
    if (!s) return;
    uint32_t width = 0, height = 0;
    scaledTextureSize(d, surface, width, height);
    // The format code sits in bits 8 to 15 of the format word.
    const uint32_t format = (surface->format >> 8) & 0xFF;
    if (needsRenderBuffer)
        s->renderbuffer = makeRenderBuffer(renderBufferFormat(d, format), width, height,
                                           s->sampleCount);
    if ((format == 42 || format == 46) && !d->caps[D3DCAP_COMBINED_DEPTH_STENCIL])
        s->stencilRenderbuffer = makeRenderBuffer(GL_STENCIL_INDEX8, width, height, s->sampleCount);
    // Cleared once the buffers exist, so a later release has nothing to cancel.
    s->pendingCommand = nullptr;
    if (recreate) {
        dropFramebuffersOf(d, s);
    } else if ((surface->resource.word & kHeaderSurface) &&
               (surface->resource.word & (kHeaderScaleA | kHeaderScaleB))) {
        d->resizableTargets.push_back(surface);
    }
}

void handleCreateSurface(GlDevice* d) {
    // The header is captured before the operands are taken. All operands are then read even when
    // the surface pointer is null, so the cursor passes the whole command.
    uint32_t* command = currentCommandHeader(d->ring);
    auto* surface = takePointer<TextureHeader>(d->ring);
    const int needsRenderBuffer = int(takeU64(d->ring) != 0);
    const int recreate = int(takeWord(d->ring));
    if (!surface) return;
    // A release on the drawing thread reads the pending command under this lock.
    KOT::ScopedLock lock(d->resourceLock);
    if (commandCancelled(command)) return;
    createSurfaceBuffers(d, surface, needsRenderBuffer, recreate);
}

void releaseSurface(TextureHeader* surface, int keepObject) {
    GlDevice* d = gDevice;
    const uint32_t handle = resourceHandle(&surface->resource);
    if (handle == 0) return;
    DeviceSurface* s = surfaceOf(d, surface);
    if (!s) return;
    // Cancelling first stops a queued create from building buffers for a surface that is going
    // away.
    cancelPendingCommand(s->pendingCommand);
    if (onDrawingThread(d)) {
        // The frame handed over last may still be presenting from this surface, reading it by
        // its handle: the delete behind that frame clears the handle and gives it back.
        if (!keepObject) {
            s->releasedSurface = surface;
            s->releasedHandle = handle;
        }
        postCommand(d, CmdDeleteSurface, s, uint32_t(keepObject));
        return;
    }
    deleteSurfaceNow(d, s, keepObject);
    if (!keepObject) {
        returnDeviceHandle(d, handle);
        surface->resource.handle = 0;
    }
}

void deleteSurfaceNow(GlDevice* d, DeviceSurface* s, int keepObject) {
    deleteRenderBuffers(s);
    s->pendingCommand = nullptr;
    // With keepObject, only the render buffers go; the object and its handle stay for a later
    // recreate.
    if (keepObject) return;
    dropFramebuffersOf(d, s);
    for (TextureStage& stage : d->stages)
        if (reinterpret_cast<DeviceObject*>(stage.texture) == s) stage.texture = nullptr;
    delete s;
}

void handleDeleteSurface(GlDevice* d) {
    auto* s = takePointer<DeviceSurface>(d->ring);
    const int keepObject = int(takeWord(d->ring));
    if (!s) return;
    // These fields are read before deleteSurfaceNow frees s.
    TextureHeader* surface = keepObject ? nullptr : s->releasedSurface;
    const uint32_t handle = keepObject ? 0 : s->releasedHandle;
    deleteSurfaceNow(d, s, keepObject);
    if (!handle) return;
    // The header is cleared only while it still holds this handle.
    if (surface && resourceHandle(&surface->resource) == handle) surface->resource.handle = 0;
    giveBackDeviceHandle(d, handle);
}

int getTextureDesc(TextureHeader* header, uint32_t, SurfaceDesc* out) {
    out->format = (header->format >> 8) & 0xFF;
    out->usage = 0;
    out->size = header->size;
    // out->type is left as the caller set it. The size comes from textureSize, not from the scaled
    // size the render buffers use.
    out->multisample = 0x11;
    textureSize(header, out->width, out->height);
    return 0;
}
