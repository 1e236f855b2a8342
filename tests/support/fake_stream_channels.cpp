/*
 * Replaces the stream calls with functions that log each call and keep per-channel clip queues in
 * the one live FakeStreamChannels, reached through a file-level pointer. The constructor sets that
 * pointer and installs the call table, and the destructor uninstalls the table and clears the
 * pointer, so these functions serve only while an instance lives.
 */
#include "tests/support/fake_stream_channels.h"

#include "audio/stream_calls.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace testsupport {

namespace {

FakeStreamChannels* fake = nullptr;

// Channels 0 to 2 match the three queues and positions; music is always queued on channel 2.
bool validChannel(int32_t channel) { return channel >= 0 && channel < 3; }

// Appends each value after a space; for example, note("queueIndexedClip", {1, 3, 8}) logs
// "queueIndexedClip 1 3 8".
void note(std::string line, std::initializer_list<int32_t> values) {
    for (int32_t v : values) {
        line += ' ';
        line += std::to_string(v);
    }
    fake->log.push_back(std::move(line));
}

int32_t queueClip(int32_t channel, const char* file, int32_t flags, int32_t offset, int32_t length) {
    // The line is logged before the channel check, so calls on bad channels still appear; a line
    // longer than 127 characters is cut.
    char line[128];
    std::snprintf(line, sizeof line, "queueClip %d %s %d %d %d", channel, file ? file : "", flags,
                  offset, length);
    fake->log.push_back(line);
    if (!validChannel(channel)) return -1;
    fake->queue[channel].push_back({-1, flags, length});
    return length;
}

int32_t queueIndexedClip(int32_t channel, int32_t clip, int32_t flags) {
    note("queueIndexedClip", {channel, clip, flags});
    int32_t start = 0, length = 0;
    // An invalid channel or a clip the index cannot place returns 0 and queues nothing; a
    // zero-length clip still reports 1 so that it reads as queued.
    if (!validChannel(channel) || !fake->index.range(clip, &start, &length)) return 0;
    fake->queue[channel].push_back({clip, flags, length});
    return std::max(length, 1);
}

void queueMusicByIndex(int32_t clip) {
    note("queueMusicByIndex", {clip});
    int32_t start = 0, length = 0;
    // Music goes to channel 2 with flags 0xA8, and only when the index knows the clip.
    if (fake->index.range(clip, &start, &length)) fake->queue[2].push_back({clip, 0xA8, length});
}

void releaseHeldClip(int32_t channel) {
    note("releaseHeldClip", {channel});
    if (!validChannel(channel)) return;
    // Releases only the earliest held clip by clearing its flag 8; later held clips stay held.
    for (auto& clip : fake->queue[channel])
        if (clip.flags & 0x8) {
            clip.flags &= ~0x8;
            return;
        }
}

void resetStream(int32_t channel) {
    note("resetStream", {channel});
    if (!validChannel(channel)) return;
    fake->queue[channel].clear();
    fake->position[channel] = 0;
}

int32_t status(int32_t channel) {
    // Returns 0 when the queue is empty or its head is held; otherwise it returns the head's flags
    // with bit 0 set, so flags 0x20 give 0x21.
    if (!validChannel(channel) || fake->queue[channel].empty()) return 0;
    const auto& first = fake->queue[channel].front();
    return first.flags & 0x8 ? 0 : first.flags | 1;
}

int32_t position(int32_t channel) { return validChannel(channel) ? fake->position[channel] : 0; }
int32_t refreshStatus() {
    fake->log.push_back("refreshStatus");
    return fake->driverStatus;
}
// Reports the length of the first held clip anywhere in the queue, not just its head, or −1 when
// there is none.
int32_t heldClipLength(int32_t channel) {
    if (!validChannel(channel)) return -1;
    for (const auto& clip : fake->queue[channel])
        if (clip.flags & 0x8) return clip.length;
    return -1;
}
bool driverActive() { return fake->active; }
void applyMusicVolume() { fake->log.push_back("applyMusicVolume"); }
ClipIndexView dialogIndex() { return fake->index; }
const char* bankName() { return fake->bankName.c_str(); }

// The order must follow StreamCalls' members, because aggregate initialization is positional.
const StreamCalls kFakeCalls = {
    queueClip, queueIndexedClip, queueMusicByIndex, releaseHeldClip, resetStream, status,
    position,  refreshStatus,    heldClipLength, driverActive,      applyMusicVolume, dialogIndex, bankName,
};

} // namespace

FakeStreamChannels::FakeStreamChannels() {
    fake = this;
    installStreamCalls(&kFakeCalls);
}

FakeStreamChannels::~FakeStreamChannels() {
    installStreamCalls(nullptr);
    fake = nullptr;
}

void FakeStreamChannels::finish(int32_t channel) {
    // Finishing an empty or invalid channel does nothing, and the channel's position is left
    // unchanged.
    if (validChannel(channel) && !queue[channel].empty()) queue[channel].pop_front();
}

bool FakeStreamChannels::logged(const std::string& line) const {
    return std::find(log.begin(), log.end(), line) != log.end();
}

} // namespace testsupport
