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

#include <array>
#include <atomic>

namespace {

struct HandlerEntry {
    CommandHandler handler;
    uint32_t minPayloadWords;
};

// A command with no work here: a cancelled one, or an opcode whose handler is not set. Reading
// goes on behind it.
void skipCommand(GlDevice* d) { d->ring.readCursor = currentCommandEnd(d); }

// An opcode without a handler (no writer of ours produces one): reported, its header's count
// skipped.
void unknownCommand(GlDevice* d) {
    reportCommandFault(d, kFaultUnknownOpcode, "opcode with a handler");
    skipCommand(d);
}

// One entry per opcode byte, so the dispatch needs no range test and no null test: opcodes
// without a handler skip their words (those above the handled range are also reported), and
// CmdSkip skips silently. Least payload of each layout; a handler of another part of the
// device is set later with its own entry (the compile, present, blit and pixel-shader
// commands). The wrap marker (CmdWrap with a count of 0) never reaches the table.
constexpr std::array<HandlerEntry, 256> defaultHandlers() {
    std::array<HandlerEntry, 256> t{};
    for (uint32_t op = 0; op < t.size(); ++op)
        t[op] = {op < kHandledOpcodes ? skipCommand : unknownCommand, 0};
    t[CmdSkip] = {skipCommand, 0};
    t[CmdSetRenderTarget] = {handleSetRenderTarget, 4};
    t[CmdCreateTexture] = {handleCreateTexture, 8};
    t[CmdUploadTexture] = {handleUploadTexture, 7};
    t[CmdGenerateMipmaps] = {handleGenerateMipmaps, 5};
    t[CmdReadBack] = {handleReadBack, 2};
    t[CmdDeleteTexture] = {handleDeleteTexture, 3};
    t[CmdCreateSurface] = {handleCreateSurface, 5};
    t[CmdDeleteSurface] = {handleDeleteSurface, 3};
    t[CmdCompileShader] = {skipCommand, 4};
    t[CmdSignalFence] = {handleSignalFence, 0};
    t[CmdWrap] = {skipCommand, 0};
    t[CmdClear] = {handleClear, 7};
    t[CmdPresent] = {skipCommand, 1}; // set with the render thread
    t[CmdBlit] = {skipCommand, 1};    // set with the render thread
    t[CmdBegin] = {handleBegin, 1};
    t[CmdEnd] = {handleEnd, 0};
    t[CmdSetVertexData] = {handleSetVertexData, 5};
    t[CmdSetTexture] = {handleSetTexture, 3};
    t[CmdSetTextureStageState] = {handleStageState, 3};
    t[CmdSetTextureStageStateStamped] = {handleStageStateStamped, 3};
    t[CmdSetPalette] = {handleSetPalette, 3};
    t[CmdSetRenderState] = {handleRenderState, 2};
    t[CmdSetVertexLayout] = {handleSetVertexLayout, 3};
    t[CmdSetVertexProgram] = {handleSetVertexProgram, 4};
    t[CmdSetVertexShader] = {handleSetVertexShader, 3};
    t[CmdSetVertexShaderConstants] = {handleVsConstants, 3};
    t[CmdSetVertexShaderShort] = {handleSetVertexShaderShort, 2};
    t[CmdSetPixelShaderProgram] = {skipCommand, 3};
    t[CmdSetPixelShaderConstants] = {skipCommand, 3};
    t[CmdPrepareProgram] = {handlePrepareProgram, 4};
    t[CmdSetScissor] = {handleSetScissor, 3};
    t[CmdSetDepthParams] = {handleSetDepthParams, 3};
    t[CmdRunPushBuffer] = {handlePushBuffer, 3};
    t[CmdDrawIndexed] = {handleDrawIndexed, 4};
    t[CmdDrawArrays] = {handleDrawArrays, 3};
    t[CmdDrawInline] = {handleDrawInline, 4};
    t[CmdDrawIndexedInstanced] = {handleDrawIndexedInstanced, 5};
    t[CmdDrawArraysInstanced] = {handleDrawArraysInstanced, 4};
    t[CmdSetStreamSource] = {handleSetStreamSource, 4};
    t[CmdSetIndices] = {handleSetIndices, 3};
    t[CmdCreateIndexBuffer] = {handleCreateIndexBuffer, 3};
    t[CmdRefillIndexBuffer] = {handleRefillIndexBuffer, 3};
    t[CmdDeleteIndexBuffer] = {handleDeleteIndexBuffer, 2};
    t[CmdCreateVertexBuffer] = {handleCreateVertexBuffer, 6};
    t[CmdUploadVertexBuffer] = {handleUploadVertexBuffer, 4};
    t[CmdDeleteVertexBuffer] = {handleDeleteVertexBuffer, 2};
    t[CmdPopValue] = {handlePopValue, 0};
    t[CmdStoreValue] = {handleStoreValue, 1};
    t[CmdReleaseUse] = {handleReleaseUse, 1};
    t[CmdCallback] = {handleCallback, 5};
    t[CmdSetColourFactors] = {handleColourFactors, 5};
    t[CmdSetGammaRamp] = {handleGammaRamp, 2};
    t[CmdSetStateBlockA] = {handleBlockA, 16};
    t[CmdSetMatrixSlot] = {handleMatrixSlot, 17};
    t[CmdSetMatrixArrayA] = {handleMatrixArrayA, 2};
    t[CmdSetMatrixArrayB] = {handleMatrixArrayB, 2};
    t[CmdSetStateBlockB] = {handleBlockB, 16};
    t[CmdSetViewport] = {handleSetViewport, 6};
    t[CmdSetStateBlockC] = {handleBlockC, 17};
    t[CmdSetLight] = {handleLight, 27};
    t[CmdSetLightEnable] = {handleLightEnable, 2};
    t[CmdStop] = {handleStop, 0};
    return t;
}

constinit std::array<HandlerEntry, 256> g_table = defaultHandlers();

} // namespace

void setCommandHandler(uint32_t opcode, CommandHandler handler, uint32_t minPayloadWords) {
    KOT_ASSERT_TEXT(opcode < kHandledOpcodes && opcode != CmdWrap, "settable opcode");
    if (opcode >= kHandledOpcodes || opcode == CmdWrap) return;
    g_table[opcode] = {handler ? handler : skipCommand, minPayloadWords};
}

CommandHandler commandHandler(uint32_t opcode) {
    if (opcode >= kHandledOpcodes || g_table[opcode].handler == skipCommand) return nullptr;
    return g_table[opcode].handler;
}

uint32_t commandLeastPayload(uint32_t opcode) {
    return opcode < kHandledOpcodes ? g_table[opcode].minPayloadWords : 0;
}

void reportCommandFault(GlDevice* device, CommandFaultSite site, const char* text) {
    const uint32_t bit = 1u << site;
    if (device->reportedFaults & bit) return;
    device->reportedFaults |= bit;
    KOT::assertFailed(text, __FILE__, __LINE__, nullptr);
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

namespace {

// The wrap marker, or a header whose count leaves the ring. Only our own writers fill the
// ring; a count that leaves it means the stream is lost, and guessing on would execute
// garbage.
[[gnu::noinline]] uint32_t* wrapOrCorrupt(GlDevice* device, uint32_t* at, uint32_t header) {
    CommandRing& r = device->ring;
    if (header != kWrapMarker)
        gfxFatal("command ring corrupt: header 0x%08x at word %zu", header,
                 size_t(at - r.ringStart));
    r.readCommandWords = 0;
    readWrap(r);
    return r.ringStart;
}

// The command whose header is at `at` (the read position), inlined into the render thread's
// loop: no call per command but the handler's, and the next position comes back in a
// register rather than through a reload of the one just published.
inline uint32_t* executeAt(GlDevice* device, uint32_t* at) {
    CommandRing& r = device->ring;
    // A release on the drawing thread may mark this command cancelled right now (a plain
    // load on x86).
    const uint32_t header = std::atomic_ref<uint32_t>(*at).load(std::memory_order_relaxed);
    const uint32_t words = header >> 8;
    // One test for both the wrap marker's count of 0 and a count that runs past the ring.
    if (size_t(words) - 1 >= size_t(r.ringEnd - at)) [[unlikely]]
        return wrapOrCorrupt(device, at, header);
    uint32_t* end = at + words;
    r.readCursor = at + 1;
    r.readCommandWords = words;
    // Reading goes on at `end` whatever happened; the cursor is put there only where a
    // handler did not leave it there itself (the usual handler does: one store less a command).
    const HandlerEntry& entry = g_table[header & 0xFF];
    if (words - 1 < entry.minPayloadWords) [[unlikely]] {
        reportCommandFault(device, kFaultShortPayload, "command payload fits its layout");
        r.readCursor = end;
    } else {
        entry.handler(device);
        if (r.readCursor != end) [[unlikely]] {
            reportCommandFault(device, kFaultConsumedOtherwise,
                               "handler consumed its command's word count");
            r.readCursor = end;
        }
    }
    r.readPos.store(end, std::memory_order_release);
    return end;
}

} // namespace

void executeCommand(GlDevice* device) {
    executeAt(device, device->ring.readPos.load(std::memory_order_relaxed));
}

void executeCommandsWhileRunning(GlDevice* device) {
    uint32_t* at = device->ring.readPos.load(std::memory_order_relaxed);
    while (device->running.load(std::memory_order_acquire)) at = executeAt(device, at);
}

void runOnRenderThread(uint32_t flags, RenderThreadFunction function, void* data) {
    postCommand(gDevice, CmdCallback, flags, reinterpret_cast<void*>(function), data);
}

void clearTarget(uint32_t, const void*, uint32_t flags, uint32_t colour, float depth) {
    postCommand(gDevice, CmdClear, 0u, nullptr, flags, colour, depth, 0u);
}
