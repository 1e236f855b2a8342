#pragma once
// The render thread's command executor and its handler helpers (the writers of its
// commands are declared in gfx/device.h).
#include "gfx/command_opcode.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"

#include <cstdint>

// Executes the one command at the ring's read position, then publishes the new read
// position. Whatever a handler does, reading goes on at the command's header plus its word
// count (a wrap marker aside), so a handler can never desynchronise the ring.
void executeCommand(GlDevice* device);
// The render thread's loop: commands one after another until CmdStop clears `running`.
void executeCommandsWhileRunning(GlDevice* device);

// A handler reads its payload from `device->ring.readCursor`. `minPayloadWords` is the
// least payload its layout needs; a shorter command is reported and skipped unread.
using CommandHandler = void (*)(GlDevice* device);
void setCommandHandler(uint32_t opcode, CommandHandler handler, uint32_t minPayloadWords);
CommandHandler commandHandler(uint32_t opcode);
uint32_t commandLeastPayload(uint32_t opcode);

// Reports once per device and site (the expression text goes to the assertion hook).
void reportCommandFault(GlDevice* device, CommandFaultSite site, const char* text);
// Handler helpers: the current command's end, and a report plus skip of the rest of it.
inline uint32_t* currentCommandEnd(const GlDevice* device) {
    return currentCommandHeader(device->ring) + device->ring.readCommandWords;
}
void abandonCommand(GlDevice* device, CommandFaultSite site, const char* text);
// Takes a block: returns its first word and its word count, or null (reported, command
// abandoned) when the block runs past the command.
const uint32_t* takeBlock(GlDevice* device, uint32_t* words);

// Render-thread work of a few commands, for callers outside the executor.
void clearNow(GlDevice* device, uint32_t flags, uint32_t colour, float depth, uint32_t stencil);
// Replays console push-buffer methods in [words, end).
void replayPushBuffer(GlDevice* device, const uint32_t* words, const uint32_t* end);
