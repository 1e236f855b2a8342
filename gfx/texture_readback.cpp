// The read-back of the current picture into a texture's pixel memory (32-bit texels only),
// converted to the console's ARGB words.
#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "gfx/texture_format.h"
#include "kot/system/assert.h"
#include "kot/system/bytes.h"

// Posts a CmdReadBack command carrying the header pointer; handleReadBack later takes that pointer
// back out of the device ring.
void readBackTexture(TextureHeader* header) {
    postCommand(gDevice, CmdReadBack, header);
}

void readBackPixels(GlDevice* d, TextureHeader* header) {
    DeviceTexture* t = deviceTextureOf(header);
    // The format index sits in bits 8 to 15 of the format word.
    const uint32_t format = (header->format >> 8) & 0xFF;
    // Only a texture with pixel memory of 4-byte texels can take the picture.
    const bool fits = t && !t->surfaceProxy && t->pixels && formatBytesPerTexel(format) == 4;
    KOT_ASSERT_TEXT(fits, "read-back into a texture with 32-bit pixel memory");
    if (!fits) return;
    TextureHeader* savedColour = d->currentColour;
    TextureHeader* savedDepth = d->currentDepth;
    // When the texture's own surface is the current colour target it is read in place. Otherwise
    // the offscreen targets are bound for the read and the saved targets are bound again at the
    // end. Without an offscreen colour target nothing is read.
    const bool own = d->currentColour == &t->surfaceHeader;
    if (!own) {
        if (!d->offscreenColour) return;
        bindRenderTargets(d, d->offscreenColour, d->offscreenDepth);
    }
    uint32_t width = 0, height = 0;
    scaledTextureSize(d, header, width, height);
    uint32_t texWidth = 0, texHeight = 0;
    textureSize(header, texWidth, texHeight);
    const uint32_t pitch =
        isSwizzledFormat(format) ? texWidth * 4 : ((header->size >> 24) + 1) * 64;
    const uint32_t rowTexels = pitch / 4;
    const uint32_t rows = uint32_t(t->pixelBytes / pitch);
    // Clamping to the row and to the rows held by pixelBytes keeps glReadPixels inside the pixel
    // memory.
    if (width > rowTexels) width = rowTexels;
    if (height > rows) height = rows;
    if (width && height) {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // The row length makes each row land at its pitch. It is reset to 0 afterwards so later
        // reads pack tightly again.
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(rowTexels));
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, t->pixels);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        // The three listed formats keep the bytes as read. The others become ARGB words with alpha
        // forced opaque: read bytes 10 20 30 give 0xFF102030, stored little-endian.
        if (format != 58 && format != 63 && format != 129) {
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* row = t->pixels + size_t(y) * pitch;
                for (uint32_t x = 0; x < width; ++x) {
                    uint8_t* p = row + 4 * x;
                    const uint32_t argb = 0xFF000000u | uint32_t(p[0]) << 16 |
                                          uint32_t(p[1]) << 8 | p[2];
                    KOT::storeU32LE(p, argb);
                }
            }
        }
    }
    if (!own) bindRenderTargets(d, savedColour, savedDepth);
}

void handleReadBack(GlDevice* d) {
    auto* header = takePointer<TextureHeader>(d->ring);
    if (header) readBackPixels(d, header);
}
