/*
 * Turns a lump image record into what a texture stage binds: a device texture found through the
 * image's handle word, and a palette resource through its palette word, each checked for kind
 * before use. imageUvScale reports how much of the power-of-two-sized texture the image actually
 * fills.
 */
#include "render/image_binding.h"

#include "gfx/device.h"
#include "port/pointer_handle_map.h"
#include "render/render_commands.h"
#include "render/tex_image.h"

const void* imageTextureObject(const uint8_t* image) {
    // A streamed image takes its handle from its streamed-texture word, any other from its data
    // word.
    if (!image || !gDevice || !(texFlags(image) & kTexHasTexture)) return nullptr;
    const bool streamed = texFlags(image) & kTexStreamed;
    // Only a fixed-up image holds a handle in its data word (a stored one holds an offset,
    // which may happen to name another registered object).
    if (!streamed && texWord(image, kTexMarker) == 0) return nullptr;
    const auto* header = static_cast<const ResourceHeader*>(
        resolveHandle(image + (streamed ? kTexStreamTexture : kTexData), HandleKind::Texture));
    // A handle resolving to a resource of another kind yields null rather than a wrong object.
    if (!header || resourceKind(header) != kResourceTexture) return nullptr;
    return deviceObjectOf(gDevice, resourceHandle(header));
}

const ResourceHeader* imagePalette(const uint8_t* image) {
    if (!image) return nullptr;
    const auto* header = static_cast<const ResourceHeader*>(resolveHandle(image + kTexPalette, HandleKind::Palette));
    if (!header || resourceKind(header) != kResourcePalette) return nullptr;
    return header;
}

void bindImageToStage(uint32_t stage, const uint8_t* image) {
    writeStageImage(stage, imageTextureObject(image), imagePalette(image));
}

void imageUvScale(const uint8_t* image, float& us, float& vs) {
    us = vs = 1.0f;
    if (!image) return;
    const int32_t w = texWidth(image), h = texHeight(image);
    // Width 100 gives 100 / 128 = 0.78125; a power-of-two width gives 1.
    if (w > 0) us = float(w) / float(pow2Ceil(w));
    if (h > 0) vs = float(h) / float(pow2Ceil(h));
}
