#pragma once
// A stand-in for the stream driver behind the story's stream calls (audio/stream_calls.h):
// every call is logged, clips wait in a queue per channel with their flags (a held clip,
// flag 8, keeps the channel silent until released), and each channel's play position moves
// only when the test advances it. Constructing one installs it; destroying it puts the real
// calls back. One at a time.
#include "audio/clip_index.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace testsupport {

class FakeStreamChannels {
public:
    struct Clip {
        int32_t index; // clip of the index, -1 for a byte range
        int32_t flags;
        int32_t length = 0; // the entry's length field: bytes left to read
    };

    FakeStreamChannels();
    ~FakeStreamChannels();
    FakeStreamChannels(const FakeStreamChannels&) = delete;
    FakeStreamChannels& operator=(const FakeStreamChannels&) = delete;

    // The channel's first clip has played: it leaves the queue.
    void finish(int32_t channel);
    void advance(int32_t channel, int32_t bytes) { position[channel] += bytes; }
    // Whether the log holds this exact line.
    bool logged(const std::string& line) const;

    // "queueIndexedClip 1 3 8", "releaseHeldClip 1", "resetStream 2", "queueMusicByIndex 4",
    // "queueClip 1 <file> 8 <offset> <length>", "refreshStatus", "applyMusicVolume".
    std::vector<std::string> log;
    std::deque<Clip> queue[3];
    int32_t position[3] = {};
    bool active = true;         // the driver runs
    int32_t driverStatus = 0;   // what a status refresh gives
    ClipIndexView index;        // what dialogIndex gives
    std::string bankName = "level.vat";
};

} // namespace testsupport
