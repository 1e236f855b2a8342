/*
 * Forwards each renderer command to the device's own writer, and writes nothing while gDevice is
 * null. Render states are also copied into renderStateShadow before the device check, so the game
 * can read back the last value it set even when there is no device. The combined writers (stage
 * image with states, states with indexed draw) each hand the whole batch to one device call.
 */
#include "render/render_commands.h"

#include "gfx/device.h"

// Indexed by state number; states numbered 256 or more are never recorded here and reach only the
// device.
int32_t renderStateShadow[kRenderStateShadowSize] = {};

// The device's own writers are used, so the payload is always the one its handler reads.

void writeRenderState(uint32_t state, uint32_t value) {
    // The shadow write comes before the device check, so the shadow changes even with no device.
    if (state < kRenderStateShadowSize) renderStateShadow[state] = int32_t(value);
    if (!gDevice) return;
    recordRenderState(state, value);
}

void writeStageTexture(uint32_t stage, const void* deviceTexture) {
    if (!gDevice) return;
    setStageDeviceTexture(stage, deviceTexture);
}

void writeStageImage(uint32_t stage, const void* deviceTexture, const ResourceHeader* palette) {
    if (!gDevice) return;
    setStageTextureAndPalette(stage, deviceTexture, palette);
}

void writeStageImageAndStates(uint32_t stage, const void* deviceTexture,
                              const ResourceHeader* palette, const StateValue* states,
                              uint32_t count) {
    if (!gDevice) return;
    setStageImageAndStates(stage, deviceTexture, palette, states, count);
}

void writeStatesAndDrawIndexed(const StateValue* states, uint32_t count, uint32_t primitive,
                               uint32_t indexCount, uint64_t indices) {
    // Same rule as writeRenderState, applied in order: a state listed twice keeps its later value,
    // e.g. {60,0},{60,1} leaves entry 60 at 1.
    for (uint32_t i = 0; i < count; ++i)
        if (states[i].state < kRenderStateShadowSize)
            renderStateShadow[states[i].state] = int32_t(states[i].value);
    if (!gDevice) return;
    drawIndexedWithStates(states, count, primitive, indexCount, indices);
}

void writeStagePalette(uint32_t stage, const ResourceHeader* palette) {
    if (!gDevice) return;
    setPalette(stage, const_cast<ResourceHeader*>(palette)); // only read
}

void writeVertexShader(const void* shader) {
    if (!gDevice) return;
    // The shader goes to the device as its address widened to 64 bits, the same form initRenderer
    // stores in textVertexShader.
    setVertexShader(uint64_t(reinterpret_cast<uintptr_t>(shader)));
}

// The record's words travel with the pointer.
void writePixelShader(const void* record) {
    if (!gDevice) return;
    setPixelShaderProgram(static_cast<const PixelShaderRecord*>(record));
}

void writeBegin(uint32_t primitive) {
    if (!gDevice) return;
    beginPrimitive(primitive);
}

void writeEnd() {
    if (!gDevice) return;
    endPrimitive();
}

void writeVertexData(uint32_t reg, float x, float y, float z, float w) {
    if (!gDevice) return;
    setVertexData4f(int32_t(reg), x, y, z, w);
}

// Off is mode 0 with a rectangle all the same: the device always reads four words.
void writeScissor(const int32_t* rect) {
    if (!gDevice) return;
    // For rect {10, 20, 300, 200} the device gets mode 1 with those four values; null sends mode 0
    // with four zeros.
    if (rect)
        setScissorRect(1, rect[0], rect[1], rect[2], rect[3]);
    else
        setScissorRect(0, 0, 0, 0, 0);
}

void writeGammaRamp(uint32_t mode, const uint8_t* table768) {
    if (!gDevice) return;
    setGammaRamp(mode, table768);
}

void writeStreamSource(VertexBufferHeader* buffer, uint32_t stride) {
    if (!gDevice) return;
    setStreamSource(buffer, stride);
}
