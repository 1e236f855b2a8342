#pragma once
// The stream channel calls the story makes (cut scenes, conversations), behind one table so a
// test can stand in for the driver. The default table is the real one (audio/stream_channels,
// audio/voice_banks); without a sound device it reports an inactive driver, idle channels and
// position 0. Main thread only.
#include "audio/clip_index.h"

#include <cstdint>

struct StreamCalls {
    // Queues a byte range of a bank file on a channel (queueStreamClip).
    int32_t (*queueClip)(int32_t channel, const char* file, int32_t flags, int32_t offset,
                         int32_t length);
    // Clip i of the level's clip index from the level bank; 0 when nothing was queued.
    int32_t (*queueIndexedClip)(int32_t channel, int32_t clip, int32_t flags);
    // Clip i on channel 2 as held cut-scene music.
    void (*queueMusicByIndex)(int32_t clip);
    void (*releaseHeldClip)(int32_t channel);
    void (*resetStream)(int32_t channel);
    // 0 when idle or its next clip is held, else the clip's flags with bit 0 set.
    int32_t (*status)(int32_t channel);
    // Bytes played on the channel.
    int32_t (*position)(int32_t channel);
    // Refreshes the driver's channel status (driver command 80) before a position is read;
    // gives the driver's status value.
    int32_t (*refreshStatus)();
    // The length field of the channel's first held entry; -1 when none remains held.
    int32_t (*heldClipLength)(int32_t channel);
    // Whether a stream driver runs.
    bool (*driverActive)();
    // Channel 2 takes the music volume factor, then every channel's volume is applied.
    void (*applyMusicVolume)();
    // The level's clip index ("dialog.bin"); an empty view without one.
    ClipIndexView (*dialogIndex)();
    const char* (*voiceBankFileName)();
};

// The table in use; installStreamCalls(nullptr) puts the real one back.
extern const StreamCalls* streamCalls;
void installStreamCalls(const StreamCalls* calls);
// The real table.
const StreamCalls& realStreamCalls();
