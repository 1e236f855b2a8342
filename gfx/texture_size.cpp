/*
 * Computes a texture's width and height from its header words, then scales them by one of the
 * device's two target scale pairs when the header's resource word asks for one.
 */
#include "gfx/texture_size.h"

#include "gfx/gl_device.h"
#include "gfx/texture_format.h"

void textureSize(const TextureHeader* h, uint32_t& width, uint32_t& height) {
    // The proxy flag comes from the device object only when a device exists; without gDevice the
    // size is computed as for a non-proxy texture.
    const DeviceObject* object =
        gDevice ? static_cast<const DeviceObject*>(deviceObjectOf(gDevice, resourceHandle(&h->resource)))
                : nullptr;
    const bool proxy = object && object->surfaceProxy;
    textureSizeOfWords(resourceWord(&h->resource), h->format, h->size, proxy, width, height);
}

void scaledTextureSize(const GlDevice* d, const TextureHeader* h, uint32_t& width,
                       uint32_t& height) {
    textureSize(h, width, height);
    const float* scale = nullptr;
    const uint32_t word = resourceWord(&h->resource);
    // ScaleA is checked first, so it wins when both flags are set.
    if (word & kHeaderScaleA) scale = d->targetScaleA;
    else if (word & kHeaderScaleB) scale = d->targetScaleB;
    if (!scale) return;
    // The float product is truncated toward zero: width 101 with scale 0.75 gives 75.
    width = uint32_t(float(width) * scale[0]);
    height = uint32_t(float(height) * scale[1]);
}
