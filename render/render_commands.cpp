#include "render/render_commands.h"

#include "gfx/command_opcode.h"
#include "gfx/gl_device.h"
#include "gfx/resource.h"
#include "gfx/shader/program_cache.h"

int32_t renderStateShadow[kRenderStateShadowSize] = {};

namespace {

// The device object a handle table entry points at (palettes: the 1024 entry bytes).
const void* paletteObject(const ResourceHeader* palette) {
    if (!palette || !gDevice) return nullptr;
    return deviceObjectOf(gDevice, resourceHandle(palette));
}

} // namespace

void writeRenderState(uint32_t state, uint32_t value) {
    if (state < kRenderStateShadowSize) renderStateShadow[state] = int32_t(value);
    GlDevice* d = gDevice;
    if (!d) return;
    reserveCommand(d, CmdSetRenderState, 2);
    putWord(d->ring, state);
    putWord(d->ring, value);
    commitCommand(d);
}

void writeStageTexture(uint32_t stage, const void* deviceTexture) {
    GlDevice* d = gDevice;
    if (!d) return;
    reserveCommand(d, CmdSetTexture, 3);
    putWord(d->ring, stage);
    putPointer(d->ring, deviceTexture);
    commitCommand(d);
}

void writeStagePalette(uint32_t stage, const ResourceHeader* palette) {
    GlDevice* d = gDevice;
    if (!d) return;
    uintptr_t object = reinterpret_cast<uintptr_t>(paletteObject(palette));
    if (object && (palette->word & 0x80000000u)) object |= 1;
    reserveCommand(d, CmdSetPalette, 3);
    putWord(d->ring, stage);
    putPointer(d->ring, reinterpret_cast<const void*>(object));
    commitCommand(d);
}

void writeVertexShader(const void* shader) {
    GlDevice* d = gDevice;
    if (!d) return;
    reserveCommand(d, CmdSetVertexShader, 3);
    putPointer(d->ring, shader);
    putWord(d->ring, 0);
    commitCommand(d);
}

// The device's own writer: the record's words travel with the pointer.
void writePixelShader(const void* record) {
    if (!gDevice) return;
    setPixelShaderProgram(static_cast<const PixelShaderRecord*>(record));
}

void writeBegin(uint32_t primitive) {
    GlDevice* d = gDevice;
    if (!d) return;
    reserveCommand(d, CmdBegin, 1);
    putWord(d->ring, primitive);
    commitCommand(d);
}

void writeEnd() {
    GlDevice* d = gDevice;
    if (!d) return;
    reserveCommand(d, CmdEnd, 0);
    commitCommand(d);
}

void writeVertexData(uint32_t reg, float x, float y, float z, float w) {
    GlDevice* d = gDevice;
    if (!d) return;
    reserveCommand(d, CmdSetVertexData, 5);
    putWord(d->ring, reg);
    putFloat(d->ring, x);
    putFloat(d->ring, y);
    putFloat(d->ring, z);
    putFloat(d->ring, w);
    commitCommand(d);
}

void writeScissor(const int32_t* rect) {
    GlDevice* d = gDevice;
    if (!d) return;
    const uint32_t bytes = rect ? 16 : 0;
    reserveCommand(d, CmdSetScissor, 2 + blockWords(bytes));
    putWord(d->ring, rect ? 1 : 0);
    putWord(d->ring, 0);
    writeCommandBytes(d->ring, rect, bytes);
    commitCommand(d);
}

void writeGammaRamp(uint32_t mode, const uint8_t* table768) {
    GlDevice* d = gDevice;
    if (!d) return;
    reserveCommand(d, CmdSetGammaRamp, 1 + blockWords(768));
    putWord(d->ring, mode);
    writeCommandBytes(d->ring, table768, 768);
    commitCommand(d);
}

void writeStreamSource(uint32_t stream, const void* buffer, uint32_t stride) {
    GlDevice* d = gDevice;
    if (!d) return;
    reserveCommand(d, CmdSetStreamSource, 4);
    putWord(d->ring, stream);
    putPointer(d->ring, buffer);
    putWord(d->ring, stride);
    commitCommand(d);
}
