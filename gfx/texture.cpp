// Texture creation, lock and unlock, the create, upload, mipmap and delete commands.
#include "gfx/texture.h"

#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/surface.h"
#include "gfx/texture_format.h"
#include "gfx/texture_levels.h"
#include "port/mem/heap.h"

#include <algorithm>
#include <bit>
#include <new>

namespace {

// Number of ring words a header copy takes. Create commands reserve three more for their recreate,
// allocateNow and samples words, and upload commands reserve two more for the palette pointer that
// follows the header.
constexpr uint32_t kHeaderWords = 5;

// Writes the resource word, handle, lock count, format and size, in that order. takeHeaderWords
// reads them back in the same order, so the two must change together.
void putHeaderWords(GlDevice* d, const TextureHeader* h) {
    putWord(d->ring, h->resource.word);
    putWord(d->ring, h->resource.handle);
    putWord(d->ring, h->lockCount);
    putWord(d->ring, h->format);
    putWord(d->ring, h->size);
}

// Rebuilds a zeroed header copy from the ring. Handlers work on this copy, so the game's header
// may change after the command is queued without altering what the command carries.
TextureHeader takeHeaderWords(GlDevice* d) {
    TextureHeader h{};
    h.resource.word = takeWord(d->ring);
    h.resource.handle = takeWord(d->ring);
    h.lockCount = takeWord(d->ring);
    h.format = takeWord(d->ring);
    h.size = takeWord(d->ring);
    return h;
}

// Copies only the five header words into the header; every other field is left as it was.
void setHeaderWords(TextureHeader* h, const TextureHeaderWords& w) {
    h->resource.word = w.resource;
    h->resource.handle = w.handle;
    h->lockCount = w.lockCount;
    h->format = w.format;
    h->size = w.size;
}

// The highest sample flag wins: a usage with both the 9 and the 4 bits gives 9, and a usage with
// none of them gives 0.
uint32_t samplesOfUsage(uint32_t usage) {
    if (usage & kUsageSamples9) return 9;
    if (usage & kUsageSamples4) return 4;
    if (usage & kUsageSamples2) return 2;
    return 0;
}

// True for colour targets, depth targets and surface headers alike.
bool isRenderTarget(const TextureHeader* h) {
    return (resourceWord(&h->resource) &
            (kHeaderColourTarget | kHeaderDepthTarget | kHeaderSurface)) != 0;
}

// The device texture named by a header copy's handle, or null.
DeviceTexture* textureOfHandle(GlDevice* d, uint32_t handle) {
    // Only the low 16 bits of the handle word are used for the lookup. Surface proxies are
    // refused, so a handle that now names a surface is never cast to a texture.
    auto* object = static_cast<DeviceObject*>(deviceObjectOf(d, handle & 0xFFFF));
    if (!object || object->surfaceProxy) return nullptr;
    return static_cast<DeviceTexture*>(object);
}

// The work of CmdCreateTexture, on a thread with the context.
void createTextureObjectNow(GlDevice* d, const TextureHeader* header, DeviceTexture* t,
                            uint32_t* command, int allocateNow, uint32_t samples) {
    // The name is stored before the checks, so even a cancelled command leaves a name that
    // deleteGlTexture will later delete.
    GLuint name = 0;
    glGenTextures(1, &name);
    t->glName = name;
    KOT::ScopedLock lock(d->resourceLock);
    // Uploads only when allocateNow is set and neither the texture's pending command nor this
    // command has been cancelled.
    if (!commandCancelled(t->pendingCommand) && !commandCancelled(command) && allocateNow)
        uploadTexture(d, header, t, nullptr, samples);
    // pendingCommand is cleared only when it is this command or a cancelled one, so a later
    // command that is still queued stays recorded.
    if (t->pendingCommand == command || commandCancelled(t->pendingCommand))
        t->pendingCommand = nullptr;
}

// Deletes the OpenGL texture; a cached binding of the name goes with it.
void deleteGlTexture(GlDevice* d, DeviceTexture* t) {
    // Returns at once when there is no name. Otherwise it also clears specified, so the next
    // upload specifies a new image instead of replacing texels.
    if (!t->glName) return;
    GLuint name = t->glName;
    glDeleteTextures(1, &name);
    forgetDeletedTexture(d->cache, name);
    t->glName = 0;
    t->specified = 0;
}

// With keepObject only the OpenGL name goes; the object and its handle stay. Otherwise every unit,
// stage and current target pointing at it is cleared before the object is freed.
void deleteTextureNow(GlDevice* d, DeviceTexture* t, int keepObject) {
    deleteGlTexture(d, t);
    if (keepObject) return;
    unbindTextureEverywhere(d, t);
    for (TextureStage& stage : d->stages)
        if (stage.texture == t) stage.texture = nullptr;
    // Nothing may keep pointing at the surface header inside the freed object.
    if (d->currentColour == &t->surfaceHeader) d->currentColour = nullptr;
    if (d->currentDepth == &t->surfaceHeader) d->currentDepth = nullptr;
    delete t;
}

} // namespace

// Example: width 100 with 4-byte texels gives bit_ceil 128 and a pitch of 512. Width 1 with a
// 0-byte (half-byte block) format gives 2 / 2 = 1, raised to 64. Width 20 with 2-byte texels gives
// 32 x 2 = 64.
uint32_t creationPitch(uint32_t width, uint32_t format) {
    uint32_t p2 = std::bit_ceil(width < 2 ? 2u : width);
    const uint32_t bytes = formatBytesPerTexel(format);
    uint32_t pitch = bytes ? bytes * p2 : p2 / 2;
    return pitch < 64 ? 64 : pitch;
}

// Null when there is no header or no device; otherwise the handle's object, cast without a kind
// check.
DeviceTexture* deviceTextureOf(const TextureHeader* header) {
    if (!header || !gDevice) return nullptr;
    return static_cast<DeviceTexture*>(deviceObjectOf(gDevice, resourceHandle(&header->resource)));
}

// The third parameter is unused. Zero levels, width or height are raised to 1, so the pitch and
// byte counts are never zero.
TextureHeader* createTexture(uint32_t width, uint32_t height, uint32_t, uint32_t levels,
                             uint32_t usage, uint32_t format) {
    if (levels == 0) levels = 1;
    if (width == 0) width = 1;
    if (height == 0) height = 1;
    const uint32_t pitch = creationPitch(width, format);
    // Colour and depth targets get no pixel memory; they are created with allocateNow set instead.
    const bool hasPixels = (usage & (kUsageColourTarget | kUsageDepthTarget)) == 0;
    size_t pixelBytes = 0;
    if (hasPixels) {
        // Room for every level the upload will read, not only level 0.
        pixelBytes = size_t(height) * pitch;
        const size_t levelsBytes = textureLevelsBytes(format, width, height, levels, pitch);
        if (levelsBytes > pixelBytes) pixelBytes = levelsBytes;
    }
    auto* header =
        static_cast<TextureHeader*>(memAlloc(sizeof(TextureHeader) + pixelBytes, "texture"));
    if (!header) return nullptr;
    setHeaderWords(header, textureHeaderWords(width, height, levels, usage, format, pitch));
    addReference(&header->resource);
    uint8_t* pixels = hasPixels ? reinterpret_cast<uint8_t*>(header + 1) : nullptr;
    // The base of the pixel memory is passed in; createDeviceTexture adds the offset held in the
    // header's handle word.
    createDeviceTexture(header, pixels, pixelBytes, 0, hasPixels ? 0 : 1, 0,
                        samplesOfUsage(usage));
    return header;
}

void createDeviceTexture(TextureHeader* header, uint8_t* pixels, size_t pixelBytes, int recreate,
                         int allocateNow, int linearPixels, uint32_t samples) {
    GlDevice* d = gDevice;
    DeviceTexture* t = nullptr;
    uint32_t width = 0, height = 0;
    // The width and height are read from the header words.
    textureSizeOfWords(header->resource.word, header->format, header->size, false, width, height);
    // The format is bits 8 to 15 of the format word.
    const uint32_t format = (header->format >> 8) & 0xFF;
    if (!recreate) {
        t = new DeviceTexture();
        setupDeviceObject(t, header, 0);
        // Until takeDeviceHandle below replaces it, the handle word holds the pixel offset, so it
        // must be read first. An offset past pixelBytes leaves pixels null.
        const uint32_t offset = header->resource.handle;
        if (pixels && offset <= pixelBytes) {
            t->pixels = pixels + offset;
            t->pixelBytes = pixelBytes - offset;
        }
        t->linearPixels = uint8_t(linearPixels);
        t->sampleCount = samples;
        t->appliedStates[0] = t->appliedStates[1] = 1;
        t->appliedStates[3] = 2;
        t->appliedStates[4] = t->appliedStates[8] = t->appliedStates[20] = 1;
        t->appliedCompareFunc = GL_NEVER;
        header->resource.handle = takeDeviceHandle(d, t);
        // Level 0 as a surface.
        setHeaderWords(&t->surfaceHeader,
                       textureHeaderWords(width, height, 1, kUsageSurface, format, 0));
        // Window-scaled headers join resizableTargets so that rescaleWindowTargets can rebuild
        // them, and their level-0 surface is marked scaled too.
        if (header->resource.word & (kHeaderScaleA | kHeaderScaleB)) {
            d->resizableTargets.push_back(header);
            t->surfaceHeader.resource.word |= kHeaderScaleA;
        }
    } else {
        t = deviceTextureOf(header);
        if (!t) return;
        // On recreation only the surface's size fields change, and the top byte is kept. Example:
        // 640 x 480 stores 639 | 479 << 12.
        t->surfaceHeader.size = (t->surfaceHeader.size & 0xFF000000u) |
                                ((width - 1) & 0xFFF) | ((height - 1) & 0xFFF) << 12;
    }
    // A recreation runs while the render thread may read the surface (a present's blit).
    ResourceHeader& surfaceWord = t->surfaceHeader.resource;
    // The surface flag is taken off the surface header, for both new and recreated textures,
    // before any storage changes.
    setResourceWord(&surfaceWord, resourceWord(&surfaceWord) & ~kHeaderSurface);

    const bool target = isRenderTarget(header);
    // A target whose format has no texture storage format gets a render buffer through
    // createSurface, and no texture command is issued for it.
    const bool needsRenderBuffer = target && !hasStorageFormat(format, d->caps);
    if (!needsRenderBuffer) {
        // On the drawing thread the work is queued; on any other thread it runs at once.
        if (onDrawingThread(d)) {
            KOT::ScopedLock lock(d->resourceLock);
            uint32_t* command = reserveCommand(d, CmdCreateTexture, kHeaderWords + 3);
            // The first queued command is kept as the pending one, which a delete can cancel.
            if (!t->pendingCommand) t->pendingCommand = command;
            putHeaderWords(d, header);
            // These three words follow the header in the order handleCreateTexture reads them.
            putWord(d->ring, uint32_t(recreate));
            putWord(d->ring, uint32_t(allocateNow));
            putWord(d->ring, samples);
            commitCommand(d, command);
        } else {
            createTextureObjectNow(d, header, t, nullptr, allocateNow, samples);
        }
    }
    // The level-0 surface is always created, with 1 when it needs a render buffer.
    createSurface(&t->surfaceHeader, needsRenderBuffer ? 1 : 0, header, recreate, samples);
}

void handleCreateTexture(GlDevice* d) {
    uint32_t* command = currentCommandHeader(d->ring);
    const TextureHeader copy = takeHeaderWords(d);
    // The word is still read so the following words stay in step with the ring.
    takeWord(d->ring); // recreate: the object is the handle's either way
    const int allocateNow = int(takeWord(d->ring));
    const uint32_t samples = takeWord(d->ring);
    DeviceTexture* t = textureOfHandle(d, copy.resource.handle);
    if (!t) return;
    // A keepObject release deleted the old name; a new one is made here.
    createTextureObjectNow(d, t->header ? t->header : &copy, t, command, allocateNow, samples);
}

// The second parameter is unused. The pitch of a swizzled format is width x texel bytes; a linear
// one is (top byte of the size word + 1) x 64, for example 7 gives 512. bits is null when no
// device texture exists.
void lockTexture(TextureHeader* header, uint32_t, LockedRect* out) {
    ++header->lockCount;
    const uint32_t format = (header->format >> 8) & 0xFF;
    uint32_t width = 0, height = 0;
    textureSize(header, width, height);
    out->pitch = isSwizzledFormat(format) ? width * formatBytesPerTexel(format)
                                          : ((header->size >> 24) + 1) * 64;
    DeviceTexture* t = deviceTextureOf(header);
    out->bits = t ? t->pixels : nullptr;
}

// On the drawing thread an upload with a null palette is queued; elsewhere the upload runs at once
// under the resource lock.
void unlockTexture(TextureHeader* header) {
    GlDevice* d = gDevice;
    DeviceTexture* t = deviceTextureOf(header);
    if (t && onDrawingThread(d)) {
        KOT::ScopedLock lock(d->resourceLock);
        uint32_t* command = reserveCommand(d, CmdUploadTexture, kHeaderWords + 2);
        if (!t->pendingCommand) t->pendingCommand = command;
        putHeaderWords(d, header);
        putPointer(d->ring, nullptr);
        commitCommand(d, command);
    } else if (t) {
        KOT::ScopedLock lock(d->resourceLock);
        uploadTexture(d, header, t, nullptr, 0);
    }
    // The count is only decremented when it is nonzero, so an unlock without a lock does not wrap
    // it.
    if (header->lockCount) --header->lockCount;
}

// Uploads from the header copy taken when the command was queued, skipping the upload when the
// command or the texture's pending command has been cancelled.
void handleUploadTexture(GlDevice* d) {
    uint32_t* command = currentCommandHeader(d->ring);
    const TextureHeader copy = takeHeaderWords(d);
    const void* palette = takePointer<void>(d->ring);
    DeviceTexture* t = textureOfHandle(d, copy.resource.handle);
    if (!t) return;
    KOT::ScopedLock lock(d->resourceLock);
    if (!commandCancelled(t->pendingCommand) && !commandCancelled(command))
        uploadTexture(d, &copy, t, palette, 0);
    if (t->pendingCommand == command || commandCancelled(t->pendingCommand))
        t->pendingCommand = nullptr;
}

// Ignores stale handles and textures with no name. Binding on the upload unit leaves the stage
// units' bindings as they were.
void handleGenerateMipmaps(GlDevice* d) {
    const TextureHeader copy = takeHeaderWords(d);
    DeviceTexture* t = textureOfHandle(d, copy.resource.handle);
    if (!t || !t->glName) return;
    activeTextureCached(d->cache, kUploadUnit);
    bindTextureCached(d->cache, GL_TEXTURE_2D, t->glName);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    t->appliedStates[5] = 2;
}

// Does nothing for handle 0, a missing object, a surface proxy, or an object belonging to another
// header.
void deleteDeviceTexture(TextureHeader* header, int keepObject) {
    GlDevice* d = gDevice;
    const uint32_t handle = resourceHandle(&header->resource);
    if (handle == 0) return;
    auto* object = static_cast<DeviceObject*>(deviceObjectOf(d, handle));
    if (!object || object->surfaceProxy || object->header != header) return;
    auto* t = static_cast<DeviceTexture*>(object);
    bool queued = false;
    {
        KOT::ScopedLock lock(d->resourceLock);
        releaseSurface(&t->surfaceHeader, keepObject);
        // Cancelling the pending command makes any queued create or upload skip its work.
        cancelPendingCommand(t->pendingCommand);
        if (onDrawingThread(d)) {
            // Uploads queued before still name the texture by its handle: the delete behind
            // them gives it back, so nothing made meanwhile can take it.
            if (!keepObject) t->releasedHandle = handle;
            postCommand(d, CmdDeleteTexture, t, uint32_t(keepObject));
            queued = true;
        } else {
            deleteTextureNow(d, t, keepObject);
        }
    }
    // The handle is given back here only after an immediate delete; a queued delete gives it back
    // in handleDeleteTexture.
    if (!keepObject) {
        // A queued delete clears the handle behind the commands that still read it.
        if (!queued) {
            returnDeviceHandle(d, handle);
            header->resource.handle = 0;
        }
        // A released texture must not be rebuilt by the next window resize.
        std::erase(d->resizableTargets, header);
    }
}

// With keepObject the handle is 0 and nothing is given back. The header is read before
// deleteTextureNow, because that call frees the object.
void handleDeleteTexture(GlDevice* d) {
    auto* t = takePointer<DeviceTexture>(d->ring);
    const int keepObject = int(takeWord(d->ring));
    if (!t) return;
    const uint32_t handle = keepObject ? 0 : t->releasedHandle;
    TextureHeader* header = t->header;
    deleteTextureNow(d, t, keepObject);
    if (!handle) return;
    // The header lives until the free queued behind this delete.
    if (header && resourceHandle(&header->resource) == handle) header->resource.handle = 0;
    giveBackDeviceHandle(d, handle);
}

// Only the stage units 0 to 3 are checked; the upload unit is not. Zero is bound only where the
// cache shows a texture bound on the texture's target.
void unbindTextureEverywhere(GlDevice* d, DeviceTexture* t) {
    for (uint32_t unit = 0; unit < uint32_t(kTextureUnits); ++unit) {
        if (d->lastAppliedTexture[unit] != t) continue;
        d->lastAppliedTexture[unit] = nullptr;
        activeTextureCached(d->cache, unit);
        const bool cube = t->glTarget == GL_TEXTURE_CUBE_MAP;
        const uint32_t bound = cube ? d->cache.boundTextureCube[unit] : d->cache.boundTexture2D[unit];
        if (bound != 0) bindTextureCached(d->cache, t->glTarget, 0);
    }
}

// Keeps the object and its pixel memory. The alpha range is reset to its empty value (255, 0), and
// the palette is cleared so it is applied again. The new name is left with specified 0, so the
// next upload specifies the full image.
void dropTextureStorage(void* object) {
    GlDevice* d = gDevice;
    auto* t = static_cast<DeviceTexture*>(object);
    t->appliedPalette = nullptr;
    deleteGlTexture(d, t);
    t->minAlpha = 255;
    t->maxAlpha = 0;
    // The fresh name is bound again at the next use on any unit.
    for (DeviceTexture*& last : d->lastAppliedTexture)
        if (last == t) last = nullptr;
    GLuint name = 0;
    glGenTextures(1, &name);
    t->glName = name;
}

namespace {

// Textures whose next use with a palette uploads their pixel memory again.
bool restoredByPalette(uint32_t headerFormat, uint32_t headerWord) {
    // True only for P8 and linear P8 textures that are neither colour nor depth targets.
    const uint32_t format = (headerFormat >> 8) & 0xFF;
    return (format == kFormatP8 || format == kFormatLinP8) &&
           !(headerWord & (kHeaderColourTarget | kHeaderDepthTarget));
}

// CmdCallback function of discardTextureCopy. The texture is named by its handle: a handle
// given back by a delete queued after the discard is not reused before the discard runs, and
// one given back at once names either nothing or a newer texture, which is checked again.
void discardTextureOfHandle(void* handleWord) {
    GlDevice* d = gDevice;
    // The handle travels in the pointer argument.
    DeviceTexture* t = textureOfHandle(d, uint32_t(uintptr_t(handleWord)));
    // Textures with no header, pixel memory or name have nothing to restore from, so they are left
    // alone.
    if (!t || !t->header || !t->pixels || !t->glName) return;
    KOT::ScopedLock lock(d->resourceLock);
    // Checked again under the lock, because the handle may now name a newer texture.
    if (!restoredByPalette(t->header->format, resourceWord(&t->header->resource))) return;
    dropTextureStorage(t);
}

} // namespace

// False for no device, no header, handle 0, a non-texture, a non-palette format or a stale object.
// True means the discard was queued, not that it has run.
bool discardTextureCopy(TextureHeader* header) {
    GlDevice* d = gDevice;
    if (!d || !header) return false;
    const uint32_t handle = resourceHandle(&header->resource);
    if (handle == 0 || resourceKind(&header->resource) != kResourceTexture) return false;
    if (!restoredByPalette(header->format, resourceWord(&header->resource))) return false;
    const auto* object = static_cast<const DeviceObject*>(deviceObjectOf(d, handle));
    if (!object || object->surfaceProxy || object->header != header) return false;
    runOnRenderThread(1, discardTextureOfHandle, reinterpret_cast<void*>(uintptr_t(handle)));
    return true;
}

namespace {

// CmdSetPalette's pointer word: the palette's device object with its top flag bit in bit 0.
uint64_t paletteWord(GlDevice* d, const ResourceHeader* palette) {
    // A null palette gives 0. Otherwise the flag shares bit 0 with the object's address.
    uintptr_t colours = 0;
    if (palette) {
        colours = reinterpret_cast<uintptr_t>(deviceObjectOf(d, resourceHandle(palette)));
        if (palette->word & 0x80000000u) colours |= 1;
    }
    return uint64_t(colours);
}

} // namespace

void setPalette(uint32_t stage, ResourceHeader* palette) {
    GlDevice* d = gDevice;
    postCommand(d, CmdSetPalette, stage, paletteWord(d, palette));
}

void setStageTextureAndPalette(uint32_t stage, const void* deviceTexture,
                               const ResourceHeader* palette) {
    setStageImageAndStates(stage, deviceTexture, palette, nullptr, 0);
}

// The group is sized from the word counts of the texture command, the palette command and the
// count state commands it then adds.
void setStageImageAndStates(uint32_t stage, const void* deviceTexture,
                            const ResourceHeader* palette, const StateValue* states,
                            uint32_t count) {
    GlDevice* d = gDevice;
    const uint64_t colours = paletteWord(d, palette);
    CommandGroup group = deviceGroup(commandWords<uint32_t, const void*>() +
                                     commandWords<uint32_t, uint64_t>() +
                                     count * commandWords<uint32_t, uint32_t, uint32_t>());
    group.add(CmdSetTexture, stage, deviceTexture);
    group.add(CmdSetPalette, stage, colours);
    for (uint32_t i = 0; i < count; ++i)
        group.add(CmdSetTextureStageState, stage, states[i].state, states[i].value);
}

// A null header posts a null texture for the stage.
void setTexture(uint32_t stage, TextureHeader* header) {
    postCommand(gDevice, CmdSetTexture, stage, deviceTextureOf(header));
}

namespace {

// New field = trunc((old field + 1) x ratio - 1), for the width and height fields.
uint32_t rescaledSizeWord(uint32_t size, float rx, float ry) {
    // Example: width field 639 with ratio 1.5 gives 960 - 1 = 959; height field 479 with ratio 0.5
    // gives 240 - 1 = 239. The top byte is kept.
    const uint32_t w = uint32_t(float((size & 0xFFF) + 1) * rx - 1.0f) & 0xFFF;
    const uint32_t h = uint32_t(float(((size >> 12) & 0xFFF) + 1) * ry - 1.0f) & 0xFFF;
    return (size & 0xFF000000u) | w | h << 12;
}

} // namespace

void rescaleWindowTargets(GlDevice* d, int32_t width, int32_t height) {
    uint32_t oldWidth = 0, oldHeight = 0;
    textureSize(&d->windowColourSurface, oldWidth, oldHeight);
    // A zero old size returns early, which keeps the ratios from dividing by zero.
    if (!oldWidth || !oldHeight) return;
    const float rx = float(width) / float(oldWidth), ry = float(height) / float(oldHeight);
    d->windowColourSurface.size = rescaledSizeWord(d->windowColourSurface.size, rx, ry);
    d->windowDepthSurface.size = rescaledSizeWord(d->windowDepthSurface.size, rx, ry);
    const std::vector<TextureHeader*> targets = d->resizableTargets; // rebuilding edits the list
    for (TextureHeader* h : targets) {
        h->size = rescaledSizeWord(h->size, rx, ry);
        // Textures are released while keeping their objects, then recreated with their stored
        // sample count, with allocateNow only for targets. Surfaces get new buffers, queued on the
        // drawing thread and made directly elsewhere.
        if (!(h->resource.word & kHeaderSurface)) {
            const bool target = h->resource.word & (kHeaderColourTarget | kHeaderDepthTarget);
            DeviceTexture* t = deviceTextureOf(h);
            if (!t) continue;
            const uint32_t samples = t->sampleCount;
            deleteDeviceTexture(h, 1);
            createDeviceTexture(h, nullptr, 0, 1, target ? 1 : 0, 0, samples);
        } else if (onDrawingThread(d)) {
            postCommand(d, CmdCreateSurface, h, uint64_t(1), 1u);
        } else {
            createSurfaceBuffers(d, h, 1, 1);
        }
    }
}
