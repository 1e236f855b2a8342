#include "gfx/executor.h"

#include "gfx/draw.h"
#include "gfx/fatal.h"
#include "gfx/handlers.h"
#include "gfx/immediate_mode.h"
#include "gfx/index_buffer.h"
#include "gfx/render_target.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_shader_record.h"
#include "kot/system/assert.h"

namespace {

struct HandlerEntry {
    CommandHandler handler;
    uint32_t minPayloadWords;
};

// Least payload of each layout; a handler of another part of the device is set later with
// its own entry.
HandlerEntry g_table[kHandledOpcodes] = {
    {handleSetRenderTarget, 4},  {handleCreateTexture, 8},  {handleUploadTexture, 7}, // 0-2
    {handleGenerateMipmaps, 5},  {handleReadBack, 2},  {handleDeleteTexture, 3},      // 3-5
    {handleCreateSurface, 5},  {handleDeleteSurface, 3},  {nullptr, 4},                // 6-8
    {handleSignalFence, 0},                                                    // 9
    {nullptr, 0},                                                              // 10 (wrap)
    {handleClear, 7},  {nullptr, 1},  {nullptr, 1}, // 11-13 (12, 13: set with the render thread)
    {handleBegin, 1},  {handleEnd, 0},  {handleSetVertexData, 5},             // 14-16
    {handleSetTexture, 3},  {handleStageState, 3},  {handleStageStateStamped, 3}, // 17-19
    {handleSetPalette, 3},  {handleRenderState, 2},                            // 20-21
    {handleSetVertexLayout, 3},  {handleSetVertexProgram, 4},  {handleSetVertexShader, 3}, // 22-24
    {handleVsConstants, 3},                                                    // 25
    {handleSetVertexShaderShort, 2},  {nullptr, 3},  {nullptr, 3},  {handlePrepareProgram, 4}, // 26-29
    {handleSetScissor, 3},  {handleSetDepthParams, 3},                         // 30-31
    {handlePushBuffer, 3},                                                     // 32
    {handleDrawIndexed, 4},  {handleDrawArrays, 3},  {handleDrawInline, 4},   // 33-35
    {handleDrawIndexedInstanced, 5},  {handleDrawArraysInstanced, 4},          // 36-37
    {handleSetStreamSource, 4},  {handleSetIndices, 3},                        // 38-39
    {handleCreateIndexBuffer, 3},  {handleRefillIndexBuffer, 3},               // 40-41
    {handleDeleteIndexBuffer, 2},                                              // 42
    {handleCreateVertexBuffer, 6},  {handleUploadVertexBuffer, 4},             // 43-44
    {handleDeleteVertexBuffer, 2},                                             // 45
    {handlePopValue, 0},  {handleStoreValue, 1},  {handleReleaseUse, 1},       // 46-48
    {handleCallback, 5},  {handleColourFactors, 5},  {handleGammaRamp, 2},     // 49-51
    {handleBlockA, 16},  {handleMatrixSlot, 17},  {handleMatrixArrayA, 2},     // 52-54
    {handleMatrixArrayB, 2},  {handleBlockB, 16},  {handleSetViewport, 6},     // 55-57
    {handleBlockC, 17},  {handleLight, 27},  {handleLightEnable, 2},           // 58-60
    {handleStop, 0},                                                           // 61
};

} // namespace

void setCommandHandler(uint32_t opcode, CommandHandler handler, uint32_t minPayloadWords) {
    KOT_ASSERT_TEXT(opcode < kHandledOpcodes && opcode != CmdWrap, "settable opcode");
    if (opcode >= kHandledOpcodes || opcode == CmdWrap) return;
    g_table[opcode] = {handler, minPayloadWords};
}

CommandHandler commandHandler(uint32_t opcode) {
    return opcode < kHandledOpcodes ? g_table[opcode].handler : nullptr;
}

void reportCommandFault(GlDevice* device, CommandFaultSite site, const char* text) {
    const uint32_t bit = 1u << site;
    if (device->reportedFaults & bit) return;
    device->reportedFaults |= bit;
    KOT::assertFailed(text, __FILE__, __LINE__, nullptr);
}

uint32_t* currentCommandEnd(const GlDevice* device) {
    return currentCommandHeader(device->ring) + device->ring.readCommandWords;
}

void abandonCommand(GlDevice* device, CommandFaultSite site, const char* text) {
    reportCommandFault(device, site, text);
    device->ring.readCursor = currentCommandEnd(device);
}

const uint32_t* takeBlock(GlDevice* device, uint32_t* words) {
    CommandRing& r = device->ring;
    const uint32_t* end = currentCommandEnd(device);
    if (r.readCursor >= end) {
        abandonCommand(device, kFaultBlockSize, "block inside its command");
        return nullptr;
    }
    const uint32_t n = *r.readCursor;
    if (n > uint32_t(end - r.readCursor - 1)) {
        abandonCommand(device, kFaultBlockSize, "block inside its command");
        return nullptr;
    }
    const uint32_t* first = r.readCursor + 1;
    r.readCursor += 1 + n;
    *words = n;
    return first;
}

void executeCommand(GlDevice* device) {
    CommandRing& r = device->ring;
    const uint32_t header = beginReadCommand(r);
    const uint32_t opcode = header & 0xFF;
    uint32_t* at = currentCommandHeader(r);
    if (opcode == CmdWrap && r.readCommandWords == 0) {
        readWrap(r);
        endReadCommand(r);
        return;
    }
    // Only our own writers fill the ring; a word count that leaves the ring means the
    // stream is lost, and guessing on would execute garbage.
    if (r.readCommandWords == 0 || r.readCommandWords > size_t(r.ringEnd - at))
        gfxFatal("command ring corrupt: header 0x%08x at word %zu", header,
                 size_t(at - r.ringStart));
    uint32_t* end = at + r.readCommandWords;
    if (opcode < kHandledOpcodes) {
        const HandlerEntry& entry = g_table[opcode];
        if (r.readCommandWords - 1 < entry.minPayloadWords) {
            reportCommandFault(device, kFaultShortPayload, "command payload fits its layout");
        } else if (entry.handler) {
            entry.handler(device);
            if (r.readCursor != end)
                reportCommandFault(device, kFaultConsumedOtherwise,
                                   "handler consumed its command's word count");
        }
    } else if (opcode != CmdSkip) {
        reportCommandFault(device, kFaultUnknownOpcode, "opcode with a handler");
    }
    r.readCursor = end;
    endReadCommand(r);
}

void runOnRenderThread(uint32_t flags, RenderThreadFunction function, void* data) {
    postCommand(gDevice, CmdCallback, flags, reinterpret_cast<void*>(function), data);
}

void clearTarget(uint32_t, const void*, uint32_t flags, uint32_t colour, float depth) {
    postCommand(gDevice, CmdClear, 0u, nullptr, flags, colour, depth, 0u);
}
