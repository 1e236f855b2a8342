// The upload of a texture: storage for render targets, every level of the pixel memory for
// the others (through the level pipeline), and the chain completion.
#include "gfx/capabilities.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/texture.h"
#include "gfx/texture_format.h"
#include "gfx/texture_levels.h"
#include "kot/system/assert.h"

namespace {

// Any nonzero entry in the capability row counts as supported.
bool cap(const GlDevice* d, int row) { return d->caps[row] != 0; }

void texParameter(uint32_t target, GLenum name, GLint value) {
    glTexParameteri(target, name, value);
}

// One level to OpenGL: the first upload of the texture specifies it, later ones replace it.
void uploadLevel(uint32_t target, uint32_t level, const UploadImage& image, uint32_t width,
                 uint32_t height, bool first) {
    // Compressed images pass their own byte count and use the internal format as their only
    // format. The first upload creates the level's storage, and later ones replace its contents
    // from 0,0.
    if (image.compressed) {
        if (first)
            glCompressedTexImage2D(target, GLint(level), image.gl.internalFormat, GLsizei(width),
                                   GLsizei(height), 0, GLsizei(image.bytes), image.pixels);
        else
            glCompressedTexSubImage2D(target, GLint(level), 0, 0, GLsizei(width), GLsizei(height),
                                      image.gl.internalFormat, GLsizei(image.bytes), image.pixels);
        return;
    }
    if (first)
        glTexImage2D(target, GLint(level), GLint(image.gl.internalFormat), GLsizei(width),
                     GLsizei(height), 0, image.gl.format, image.gl.type, image.pixels);
    else
        glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(width), GLsizei(height),
                        image.gl.format, image.gl.type, image.pixels);
}

// Converts the packed level according to the device's capabilities. When the conversion fails,
// nothing is uploaded and false is returned.
bool uploadPacked(GlDevice* d, uint32_t target, uint32_t level, const PackedLevel& packed,
                  bool first) {
    UploadImage image;
    if (!uploadImageOf(packed, d->caps, image)) return false;
    uploadLevel(target, level, image, packed.width, packed.height, first);
    // The image is released right after the GL call, since OpenGL has copied client pixels by the
    // time the call returns.
    releaseUploadImage(image);
    return true;
}

// One face: every given level, then the rest of the chain down to 1 x 1.
void uploadMipChain(GlDevice* d, uint32_t target, const uint8_t* pixels, size_t available,
                    uint32_t format, uint32_t width, uint32_t height, uint32_t levels,
                    uint32_t pitch, bool bordered, const void* palette, bool first,
                    bool linearPixels, TextureAlpha& alpha) {
    // Each pass advances the offset by the current layout's bytes and derives the next level's
    // layout from it.
    LevelLayout layout = firstLevelLayout(format, width, height, pitch);
    size_t offset = 0;
    PackedLevel tail; // where the completion starts: the last level's blocks, or the next level
    uint32_t level = 0;
    for (; level < levels; ++level) {
        PackLevelInput in;
        in.data = pixels + offset;
        // Once the offset passes the pixel memory, packLevel is told zero bytes remain rather than
        // an underflowed count.
        in.available = offset <= available ? available - offset : 0;
        in.format = format;
        in.layout = layout;
        in.linearPixels = linearPixels;
        in.bordered = bordered;
        in.softwareDxt = !cap(d, D3DCAP_S3TC);
        // The palette pointer's low bit flags an RGBA palette and is masked off before use: 0x1001
        // gives address 0x1000 with paletteRgba true.
        in.palette = reinterpret_cast<const uint8_t*>(uintptr_t(palette) & ~uintptr_t(1));
        in.paletteRgba = (uintptr_t(palette) & 1) != 0;
        PackedLevel packed;
        const PackResult result = packLevel(in, alpha, packed);
        KOT_ASSERT_TEXT(result == kPackOk, "texture level packs within its pixel memory");
        // A failed pack stops this face. Because level stays below levels, the completion below is
        // skipped too.
        if (result != kPackOk) break;
        // Only the last given level seeds the completion, and only when more than one level was
        // given and it is larger than 1 x 1.
        if (level + 1 == levels && levels > 1 && (packed.width > 1 || packed.height > 1)) {
            // The filter reads console-form texels: take the next level before converting.
            if (packed.compressed) tail = packed;
            else filterNextLevel(packed, tail);
        }
        uploadPacked(d, target, level, packed, first);
        // Compressed levels are not released here, because the tail may share their blocks.
        if (!packed.compressed) releasePackedLevel(packed);
        offset += layout.bytes;
        layout = nextLevelLayout(format, layout);
    }
    // With a failed level or no tail, the chain is left as given.
    if (level < levels || !tail.texels) {
        if (!tail.compressed) releasePackedLevel(tail);
        return;
    }
    // Each pass halves each side down to 1, and the tail's blocks are sent again with their byte
    // size recomputed for the smaller size. For example, 8 x 2 goes to 4 x 1, 2 x 1 and then 1 x
    // 1, which is three more levels.
    if (tail.compressed) {
        // Compressed data again at each smaller size.
        uint32_t w = tail.width, h = tail.height;
        while (w > 1 || h > 1) {
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            PackedLevel smaller = tail;
            smaller.width = w;
            smaller.height = h;
            smaller.bytes = levelByteSize(format, w, h);
            uploadPacked(d, target, level++, smaller, first);
        }
        return;
    }
    // Each pass filters the next level from the tail before uploading and releasing the tail. At 1
    // x 1, next is left unfilled, so the loop ends. For example, a 4 x 4 tail gives uploads of 4 x
    // 4, 2 x 2 and 1 x 1.
    while (tail.texels) {
        PackedLevel next;
        if (tail.width > 1 || tail.height > 1) filterNextLevel(tail, next);
        uploadPacked(d, target, level++, tail, first);
        releasePackedLevel(tail);
        tail = next;
    }
}

void finishMask(GlDevice* d, const TextureHeader* h, DeviceTexture* t, uint32_t width,
                uint32_t height, uint32_t levels) {
    const uint32_t format = (h->format >> 8) & 0xFF;
    // Bit 2 of the format word marks a cube map.
    const bool cube = (h->format & 4) != 0;
    if (!cube && ((format >= 42 && format <= 49) || format == 86 || format == 214) &&
        cap(d, D3DCAP_SHADOW_SAMPLER))
        t->applicableMask |= kSamplerCompareFunc | kSamplerCompareMode;
    // The filter parameters act on whatever is bound to GL_TEXTURE_2D, so the caller must have
    // bound this texture. Dropping mag and min from the mask stops later sampler states from
    // overriding nearest filtering.
    if (!cube && width == 1 && height == 1) {
        texParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        texParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        t->applicableMask &= ~uint32_t(kSamplerMag | kSamplerMin);
    }
    // A single level has no mip minification or anisotropy to apply.
    if (levels <= 1) t->applicableMask &= ~uint32_t(kSamplerMipMin | kSamplerAniso);
    if (!cap(d, D3DCAP_TEX_BORDER)) t->applicableMask &= ~uint32_t(kSamplerBorder);
    if (!cap(d, D3DCAP_ANISO_FILTER)) t->applicableMask &= ~uint32_t(kSamplerAniso);
}

void allocateTargetStorage(GlDevice* d, const TextureHeader* h, DeviceTexture* t, uint32_t width,
                           uint32_t height, uint32_t samples) {
    const uint32_t format = (h->format >> 8) & 0xFF;
    const bool multisample = samples != 0;
    // Multisample textures are bound directly, outside the cache. Single-sample ones go through
    // the cached upload unit and get edge clamping.
    if (multisample) {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, t->glName);
    } else {
        activeTextureCached(d->cache, kUploadUnit);
        bindTextureCached(d->cache, GL_TEXTURE_2D, t->glName);
        texParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        texParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    t->appliedStates[0] = t->appliedStates[1] = 3;
    // Depth targets filter nearest. They also gain compare states when the device has shadow
    // samplers.
    if (resourceWord(&h->resource) & kHeaderDepthTarget) {
        if (!multisample) {
            texParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            texParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        t->appliedStates[3] = t->appliedStates[4] = 1;
        if (cap(d, D3DCAP_SHADOW_SAMPLER))
            t->applicableMask |= kSamplerCompareFunc | kSamplerCompareMode;
    } else if (format == 50 || format == 83) {
        texParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        texParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        t->applicableMask &= ~uint32_t(kSamplerMag | kSamplerMin);
    } else if (!multisample) {
        // OpenGL's default minification filter needs mipmaps, and target storage has only level 0,
        // so linear keeps the texture complete.
        texParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    const GlImageFormat storage = glFormatForStorage(format, d->caps);
    // A format with no storage mapping leaves the texture without storage.
    if (storage.internalFormat == kGlInvalidEnum) return;
    if (multisample) {
        // glTexStorage2DMultisample needs a sized internal format, so the unsized GL_RGBA becomes
        // GL_RGBA8.
        const uint32_t internal =
            storage.internalFormat == GL_RGBA ? uint32_t(GL_RGBA8) : storage.internalFormat;
        glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, GLsizei(samples), internal,
                                  GLsizei(width), GLsizei(height), GL_TRUE);
    } else {
        // Passing null data allocates level 0 only; its contents are undefined until rendered
        // into.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(storage.internalFormat), GLsizei(width),
                     GLsizei(height), 0, storage.format, storage.type, nullptr);
    }
}

} // namespace

void uploadTexture(GlDevice* d, const TextureHeader* h, DeviceTexture* t, const void* palette,
                   uint32_t samples) {
    // No name: its create never ran (cancelled) or it was deleted; nothing to fill.
    if (!t || !t->glName) return;
    uint32_t width = 0, height = 0;
    // Scaled sizes are used, so render targets match the device's target scales.
    scaledTextureSize(d, h, width, height);
    if (width == 0 || height == 0) return;
    // Bits 16 to 19 hold the level count, and 0 counts as one level.
    uint32_t levels = (h->format >> 16) & 15;
    if (levels == 0) levels = 1;
    const uint32_t format = (h->format >> 8) & 0xFF;

    // Render targets get storage only and no pixel upload. Multisample ones skip the sampler mask.
    if (resourceWord(&h->resource) & (kHeaderColourTarget | kHeaderDepthTarget)) {
        allocateTargetStorage(d, h, t, width, height, samples);
        if (!samples) finishMask(d, h, t, width, height, levels);
        return;
    }
    if (!t->pixels) return;

    const bool cube = (h->format & 4) != 0;
    const uint32_t target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    activeTextureCached(d->cache, kUploadUnit);
    bindTextureCached(d->cache, target, t->glName);
    // When the recorded alpha maximum is below the minimum, a mipmapped texture marks applied
    // state 5 and a single-level one gets linear minification.
    if (t->maxAlpha < t->minAlpha) {
        if (levels > 1) t->appliedStates[5] = 2;
        else texParameter(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    UploadFormat upload{};
    if (!uploadFormatOf(format, d->caps, upload)) return; // not an uploadable format
    // A palettized texture without a palette only flags the palette sampler state and uploads
    // nothing.
    if ((format == kFormatP8 || format == kFormatLinP8) && !palette) {
        t->applicableMask |= kSamplerPalette;
        return;
    }
    TextureAlpha alpha;
    // Only linear formats carry a row pitch, taken from the size word's top byte; 0 is passed for
    // the others.
    const uint32_t pitch = isLinearFormat(format) ? ((h->size >> 24) + 1) * 64 : 0;
    const bool bordered = (h->format & 8) == 0;
    // The first upload specifies each level, and later uploads replace the level in place.
    const bool first = !t->specified;
    // Packed rows have no padding, so byte alignment is needed. It is set back to OpenGL's default
    // of 4 after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // levels are packed rows
    if (!cube) {
        uploadMipChain(d, GL_TEXTURE_2D, t->pixels, t->pixelBytes, format, width, height, levels,
                       pitch, bordered, palette, first, t->linearPixels != 0, alpha);
    } else {
        // Faces lie one after another, each rounded up to 128 bytes: 1000 bytes of levels place
        // the next face at 1024. Faces starting past the pixel memory are skipped.
        const size_t faceBytes =
            (textureLevelsBytes(format, width, height, levels, pitch) + 127) / 128 * 128;
        for (uint32_t face = 0; face < 6; ++face) {
            const size_t offset = faceBytes * face;
            if (offset >= t->pixelBytes) break;
            // OpenGL numbers the six face targets consecutively from +X, so adding the face index
            // selects each face.
            uploadMipChain(d, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, t->pixels + offset,
                           t->pixelBytes - offset, format, width, height, levels, pitch,
                           bordered, palette, first, t->linearPixels != 0, alpha);
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    t->specified = 1;
    // The alpha range gathered over every level and face is kept for the next upload's filter
    // choice.
    t->minAlpha = uint16_t(alpha.minimum);
    t->maxAlpha = uint16_t(alpha.maximum);
    finishMask(d, h, t, width, height, levels);
}
