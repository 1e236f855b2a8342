/*
 * Builds immediate-mode primitives. The game side posts CmdBegin, CmdSetVertexData and CmdEnd to
 * gDevice, and the handlers collect the values per attribute register in d->immediate. Register 0,
 * or -1, adds a vertex position, while the other registers hold one pending value for the next
 * vertex. endPrimitive points each register that holds two or more values at its array, draws,
 * then clears everything.
 */
#include "gfx/immediate_mode.h"

#include "gfx/command_opcode.h"
#include "gfx/draw.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/vertex_format.h"

#include <vector>

namespace {

constexpr int32_t kDiffuseRegister = 3;

using ValueArray = std::vector<ImmediateValue>;

// Repeats the last value until the array holds `count` values.
void padTo(ValueArray& a, size_t count) {
    // A register that was never set stays empty, so endPrimitive leaves it disabled.
    if (a.empty()) return;
    const ImmediateValue last = a.back();
    while (a.size() < count) a.push_back(last);
}

// A register that varies per vertex but missed the latest vertices takes its last value for them.
void padVarying(ValueArray& a, size_t positions) {
    // Only registers that already vary are padded, and they go to positions + 1 so they cover the
    // vertex being added. With 4 positions and 2 values, the last value fills indices 2 to 4.
    if (a.size() > 1 && a.size() < positions + 1) padTo(a, positions + 1);
}

} // namespace

void setVertexData(GlDevice* d, int32_t reg, const float value[4]) {
    if (reg < -1 || reg > 15) {
        reportCommandFault(d, kFaultImmediateRegister, "immediate register in range");
        return;
    }
    ValueArray* arrays = d->immediate;
    const size_t positions = arrays[0].size();
    const ImmediateValue v{{value[0], value[1], value[2], value[3]}};
    if (reg == -1) {
        padVarying(arrays[kDiffuseRegister], positions);
        arrays[0].push_back(v);
        return;
    }
    if (reg == 0)
        for (int r = 1; r <= 12; ++r) padVarying(arrays[r], positions);
    ValueArray& a = arrays[reg];
    // A value for the vertex not yet positioned is overwritten, so setting colour twice before the
    // next position keeps the second value.
    if (a.size() == positions + 1) {
        a.back() = v;
        return;
    }
    // A register that skipped earlier vertices repeats its last value so the new one lands at
    // index positions: with 3 positions and 1 value, it pads to 3 and then pushes.
    if (!a.empty() && a.size() < positions) padTo(a, positions);
    a.push_back(v);
}

void endPrimitive(GlDevice* d) {
    ValueArray* arrays = d->immediate;
    const size_t n = arrays[0].size();
    // An empty primitive draws nothing and only resets the type.
    if (n == 0) {
        d->immediatePrimitive = kPrimitiveNone;
        return;
    }
    GlStateCache& c = d->cache;
    // With vertex array 0 and no array buffer bound, the attribute pointers below are client
    // memory addresses.
    bindVertexArrayCached(c, 0);
    bindArrayBufferCached(c, 0);
    for (uint32_t r = 0; r < 16; ++r) {
        ValueArray& a = arrays[r];
        if (a.size() < 2) {
            enableAttributeCached(c, r, false);
            continue;
        }
        // OpenGL reads n values from every enabled array.
        padTo(a, n);
        enableAttributeCached(c, r, true);
        setAttributeDivisorCached(c, r, 0);
        setAttributePointer(c, r, 4, GL_FLOAT, 0, sizeof(ImmediateValue), a.data());
    }
    const PrimitiveInfo info = primitiveInfo(d->immediatePrimitive);
    if (!info.valid) {
        reportCommandFault(d, kFaultPrimitiveType, "drawable primitive type");
    } else if (n >= info.minimum) {
        if (d->immediatePrimitive == kPrimitiveQuads)
            drawQuads(d, uint32_t(n));
        else if (prepareDraw(d))
            glDrawArrays(info.glMode, 0, GLsizei(n));
    }
    for (uint32_t r = 0; r < 16; ++r) {
        ValueArray& a = arrays[r];
        // The array's memory goes: no slot may hit its address in the cache later.
        if (a.size() >= 2) c.attributes[r].formatKey = 0;
        a.clear();
    }
    d->immediatePrimitive = kPrimitiveNone;
}

// Game-side calls only post commands to gDevice; the work happens when the render thread runs the
// handlers below.
void beginPrimitive(uint32_t primitive) {
    postCommand(gDevice, CmdBegin, primitive);
}

void endPrimitive() {
    postCommand(gDevice, CmdEnd);
}

void setVertexData4f(int32_t reg, float x, float y, float z, float w) {
    postCommand(gDevice, CmdSetVertexData, reg, x, y, z, w);
}

// The primitive is stored unchecked; its validity is judged at End.
void handleBegin(GlDevice* d) { d->immediatePrimitive = takeWord(d->ring); }

void handleEnd(GlDevice* d) { endPrimitive(d); }

void handleSetVertexData(GlDevice* d) {
    const int32_t reg = takeInt(d->ring);
    float v[4];
    for (float& f : v) f = takeFloat(d->ring);
    setVertexData(d, reg, v);
}
