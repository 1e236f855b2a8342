/*
 * Builds the default stream call table from the real channel and voice-bank functions;
 * installStreamCalls swaps in another table and restores this one when given null.
 */
#include "audio/stream_calls.h"

#include "audio/stream_channels.h"
#include "audio/voice_banks.h"

namespace {

// Sends the refresh with no argument block; the driver answers with channel 0's submit position.
int32_t refreshStatus() { return soundDriverCommand(kDriverRefreshStatus, nullptr, 0); }

const StreamCalls kRealCalls = {
    queueStreamClip, queueIndexedClip, queueMusicByIndex, releaseHeldClip, resetStream,
    getStreamStatus, getStreamPosition, refreshStatus,    heldStreamClipLength, soundDriverActive, setMusicChannelFactor,
    findDialogIndex, voiceBankFileName,
};

} // namespace

const StreamCalls* streamCalls = &kRealCalls;

void installStreamCalls(const StreamCalls* calls) { streamCalls = calls ? calls : &kRealCalls; }

const StreamCalls& realStreamCalls() { return kRealCalls; }
