// The clip queues of the voice stream channels and their per-frame service: completing the
// last disc read, starting queued clips, and reading the next chunk into a ring.
#include "audio/stream_channels.h"

#include "audio/direct_sound.h"
#include "engine/disc/disc_reader.h"
#include "port/winemu/handle.h"

#include <algorithm>
#include <cstring>

bool (*textureCacheReadyHook)() = nullptr;

namespace {

// The one read the channels may have in flight.
struct StreamReader {
    uint8_t inFlight;
    int32_t channel;
    int32_t clipBytes;  // bytes of the channel's current clip being read
    int32_t aheadBytes; // bytes being read ahead for the channel's next clip
    uint8_t done;       // set by the disc reader when the read completes
    uint8_t stale;      // the channel was reset meanwhile: the bytes count for nothing
};
StreamReader g_reader;

struct ChannelArgs {
    int32_t channel;
    int32_t value;
};

StreamChannel* activeChannel(int32_t channel) {
    if (channel < 0 || channel >= kStreamChannelCount) return nullptr;
    StreamChannel& ch = streamChannels[channel];
    return ch.stream ? &ch : nullptr;
}

void command(int32_t code, int32_t channel, int32_t value = 0) {
    const ChannelArgs args{channel, value};
    soundDriverCommand(code, &args, sizeof args);
}

bool isEndEntry(const StreamClip& e) { return e.file[0] == 0; }

bool streamPlaying(const StreamChannel& ch) {
    uint32_t status = 0;
    if (DirectSoundStream* s = soundStreamOf(ch.stream)) s->GetStatus(&status);
    return (status & kStreamStatusPlaying) != 0;
}

void popFront(StreamChannel& ch) {
    std::memmove(&ch.queue[0], &ch.queue[1], sizeof(StreamClip) * size_t(ch.queueCount - 1));
    --ch.queueCount;
    ch.queue[ch.queueCount] = StreamClip{};
}

// A looping clip with nothing left to read starts over at its range.
void restartLoopWhenRead(StreamChannel& ch) {
    if (ch.bytesLeft > 0 || !(ch.flags & kStreamLoop)) return;
    ch.readOffset = ch.restartOffset;
    ch.bytesLeft = ch.restartLength / kStreamClipGrain * kStreamClipGrain;
}

// The read of the last call has completed: its bytes count for its channel.
void completeRead() {
    g_reader.inFlight = 0;
    const int c = g_reader.channel;
    StreamChannel& ch = streamChannels[c];
    if (g_reader.stale) return;
    ch.readOffset += g_reader.clipBytes;
    ch.bytesLeft -= g_reader.clipBytes;
    if (g_reader.aheadBytes > 0 &&
        (ch.file[0] || (ch.queueCount > 0 && ch.queue[0].file[0])))
        ch.readAhead += g_reader.aheadBytes;
    if (!ch.file[0]) return;
    if (g_reader.clipBytes > 0) command(kDriverSubmit, c, g_reader.clipBytes);
    restartLoopWhenRead(ch);
}

// Starts the first queued clip of each channel that may start; true when any started.
bool startClips(const ChannelStatus (&status)[kStreamChannelCount]) {
    bool started = false;
    for (int c = 0; c < kStreamChannelCount; ++c) {
        StreamChannel& ch = streamChannels[c];
        if (!ch.stream || ch.queueCount == 0) continue;
        const StreamClip& e = ch.queue[0];
        if ((e.flags & kStreamWait) && ch.bytesLeft > 0) continue;
        if (e.flags & kStreamHeld) continue;
        if (e.flags & kStreamFadeFirst) {
            if (ch.currentLevel != 0) {
                command(kDriverSetLevel, c, 0);
                continue;
            }
            command(kDriverStop, c);
        }
        std::memcpy(ch.file, e.file, sizeof ch.file);
        ch.readOffset = e.offset;
        ch.bytesLeft = e.length;
        ch.restartOffset = e.restartOffset;
        ch.restartLength = e.restartLength;
        ch.flags = e.flags;
        popFront(ch);
        ch.clipRingStart = status[c].submitPosition;
        command(kDriverSetLevel, c, kStreamLevelFull);
        if (ch.readAhead > 0) {
            command(kDriverSubmit, c, ch.readAhead);
            ch.readAhead = 0;
        }
        // A looping clip read whole ahead (during the fade before it) gets no completion of
        // its own to restart it: without this it would play once and the channel go quiet.
        restartLoopWhenRead(ch);
        started = true;
    }
    return started;
}

// Issues at most one read: the first channel, in order, with room in its ring and something
// to read.
void issueRead(const ChannelStatus (&status)[kStreamChannelCount]) {
    for (int c = 0; c < kStreamChannelCount; ++c) {
        StreamChannel& ch = streamChannels[c];
        if (!ch.stream || ch.ringSize <= 0) continue;
        const int32_t ring = ch.ringSize;
        const int32_t write = int32_t((int64_t(status[c].submitPosition) + ch.readAhead) % ring);
        const int32_t used = int32_t((int64_t(write) - status[c].consumedPosition + ring) % ring);
        const int32_t space = ring - used - kStreamChunkBytes;
        if (space < ring / 2) continue;
        const int32_t n = std::min(ring - write, space) / kStreamChunkBytes * kStreamChunkBytes;
        if (n <= 0) continue;

        const char* file = nullptr;
        int32_t offset = 0, bytes = 0;
        StreamClip* ahead = nullptr;
        if (ch.bytesLeft > 0) {
            file = ch.file;
            offset = ch.readOffset;
            bytes = std::min(n, ch.bytesLeft);
        } else if (!(ch.flags & kStreamLoop) && ch.queueCount > 0 && ch.queue[0].file[0] &&
                   ch.queue[0].length > 0 && ch.readAhead == 0) {
            ahead = &ch.queue[0];
            file = ahead->file;
            offset = ahead->offset;
            bytes = std::min(n, ahead->length);
        } else {
            continue;
        }
        g_reader = StreamReader{};
        const int32_t result = readDiscAsync(file, ch.ring + write, &g_reader.done, bytes, offset);
        if (result != 0) {
            // The bank went missing or could not be read: the clip ends where it is.
            if (ahead)
                ahead->length = 0;
            else {
                ch.bytesLeft = 0;
                ch.flags &= ~kStreamLoop;
            }
            return;
        }
        g_reader.inFlight = 1;
        g_reader.channel = c;
        if (ahead) {
            ahead->offset += bytes;
            ahead->length -= bytes;
            g_reader.aheadBytes = bytes;
        } else {
            g_reader.clipBytes = bytes;
        }
        return;
    }
}

} // namespace

int32_t queueStreamClip(int32_t channel, const char* file, int32_t flags, int32_t offset,
                        int32_t length) {
    StreamChannel* ch = activeChannel(channel);
    if (!ch || ch->queueCount >= kStreamClipQueueSize) return -1;
    // The clip's name field holds 15 characters.
    if (!file || strnlen(file, kStreamFileNameSize) >= size_t(kStreamFileNameSize)) return -1;
    claimDiscFile();
    if (!WINEMU::isHandle(openDiscFile(file))) return -1;
    const int32_t size = currentDiscSize;
    // A range outside the file would make the reader count bytes it never read.
    if (offset < 0 || offset > size) return -1;
    const int32_t available = size - offset;
    if (length < 0)
        length = available;
    else if (length > available)
        return -1;
    StreamClip& e = ch->queue[ch->queueCount++];
    e = StreamClip{};
    std::memcpy(e.file, file, std::strlen(file) + 1);
    e.offset = offset;
    e.length = length / kStreamClipGrain * kStreamClipGrain;
    e.restartOffset = offset;
    e.restartLength = length;
    e.flags = flags;
    return e.length;
}

void queueStreamEnd(int32_t channel) {
    StreamChannel* ch = activeChannel(channel);
    if (!ch || ch->queueCount >= kStreamClipQueueSize) return;
    if (ch->queueCount > 0 && isEndEntry(ch->queue[ch->queueCount - 1])) return;
    StreamClip& e = ch->queue[ch->queueCount++];
    e = StreamClip{};
    e.flags = kStreamFadeFirst;
}

void releaseHeldClip(int32_t channel) {
    StreamChannel* ch = activeChannel(channel);
    if (!ch) return;
    for (int32_t i = 0; i < ch->queueCount; ++i)
        if (ch->queue[i].flags & kStreamHeld) {
            ch->queue[i].flags &= ~kStreamHeld;
            return;
        }
}

int32_t heldStreamClipLength(int32_t channel) {
    StreamChannel* ch = activeChannel(channel);
    if (!ch) return -1;
    for (int32_t i = 0; i < ch->queueCount; ++i)
        if (ch->queue[i].flags & kStreamHeld) return ch->queue[i].length;
    return -1;
}

void resetStream(int32_t channel) {
    StreamChannel* ch = activeChannel(channel);
    if (!ch) return;
    ch->file[0] = 0;
    ch->bytesLeft = 0;
    ch->restartLength = 0;
    ch->flags = 0;
    ch->readAhead = 0;
    for (StreamClip& e : ch->queue) e = StreamClip{};
    ch->queueCount = 0;
    if (g_reader.inFlight && g_reader.channel == channel) g_reader.stale = 1;
    command(kDriverStop, channel);
}

int32_t getStreamStatus(int32_t channel) {
    StreamChannel* ch = activeChannel(channel);
    if (!ch) return 0;
    soundDriverCommand(kDriverRefreshStatus, nullptr, 0);
    if (streamPlaying(*ch) || ch->bytesLeft > 0) return ch->flags | 1;
    if (ch->queueCount > 0 && !(ch->queue[0].flags & kStreamHeld)) return ch->queue[0].flags | 1;
    return 0;
}

int32_t getStreamPosition(int32_t channel) {
    StreamChannel* ch = activeChannel(channel);
    if (!ch || !ch->file[0]) return 0;
    soundDriverCommand(kDriverRefreshStatus, nullptr, 0);
    return channelStatus[channel].playPosition;
}

void updateVoiceStreams() {
    if (readState != kReadIdle || archiveOpen) return;
    if (g_reader.inFlight && !g_reader.done) return;
    if (textureCacheReadyHook && !textureCacheReadyHook()) return;
    if (g_reader.inFlight) completeRead();
    soundDriverCommand(kDriverRefreshStatus, nullptr, 0);
    ChannelStatus status[kStreamChannelCount];
    std::copy(std::begin(channelStatus), std::end(channelStatus), status);
    if (startClips(status)) return;
    issueRead(status);
}

void forgetStreamReads() { g_reader = StreamReader{}; }
