#pragma once
// The voice stream channels: the level's ambient loop (0), speech (1) and music with the
// ambient schedule's sounds (2). A clip is a byte range of a bank file in Xbox ADPCM; a
// channel reads its clips from disc into its ring buffer (one asynchronous read at a time, in
// whole 0x12000-byte chunks), submits the bytes to its emulated stream as packets and keeps
// count of what has played. The channel logic talks to the sound driver through numbered
// commands (soundDriverCommand), which our driver carries out at once on the calling thread.
// Main thread only.
#include <cstdint>

class IDirectSoundStream;

inline constexpr int kStreamChannelCount = 3;
inline constexpr int kStreamClipQueueSize = 8;
inline constexpr int kStreamPacketSlots = 16;
inline constexpr int kStreamFileNameSize = 16; // 15 characters and the NUL
// Kept free in front of the data not yet played; reads come in multiples of it.
inline constexpr int32_t kStreamChunkBytes = 0x12000;
// Clip lengths are whole stereo blocks.
inline constexpr int32_t kStreamClipGrain = 72;
inline constexpr int32_t kStreamLevelFull = 16383;
inline constexpr int32_t kStreamLevelStep = 512;

// The flags of a clip; the ones not named here are the callers' own marks, stored and reported.
enum StreamFlags : int32_t {
    kStreamLoop = 0x1,
    // Fade the channel out and stop it before the clip starts; with an empty name: an end entry.
    kStreamFadeFirst = 0x2,
    // Start only once the current clip has been read completely.
    kStreamWait = 0x4,
    // Held until releaseHeldClip.
    kStreamHeld = 0x8,
    kStreamMusic = 0x20,
};

// Driver codes of soundDriverCommand.
enum SoundDriverCode : int32_t {
    kDriverStart = 32,
    kDriverCreateChannel = 48,
    kDriverSubmit = 64,
    kDriverRefreshStatus = 80,
    kDriverStop = 96,
    kDriverSetLevel = 112,
};

struct StreamClip {
    char file[kStreamFileNameSize];
    int32_t offset;        // next byte of the clip in the file
    int32_t length;        // bytes left to read, a multiple of 72
    int32_t restartOffset;
    int32_t restartLength; // the given length, used when a looping clip restarts
    int32_t flags;
};

struct PacketSlot {
    int32_t bytes;
    int32_t completedBytes; // written by the stream: 0 while queued, bytes once played
    int32_t status;
    int32_t ringPosition;
    int8_t state;           // 0 free, 1 submitted, 2 flushed
};

struct StreamChannel {
    // The current clip; an empty name means none (the channel's "active" test).
    char file[kStreamFileNameSize];
    int32_t readOffset;
    int32_t bytesLeft;     // a multiple of 72
    int32_t restartOffset;
    int32_t restartLength;
    int32_t flags;
    int32_t readAhead;     // bytes of the next clip already in the ring, not yet submitted
    int32_t clipRingStart; // ring position where the current clip's data began
    int32_t submitPosition;
    int32_t consumedPosition;
    int32_t targetLevel;   // 0..16383; the current level follows by at most 512 a frame
    int32_t currentLevel;
    uint8_t* ring;
    int32_t ringSize;
    IDirectSoundStream* stream; // null without an audio device: the channel stays inactive
    int32_t confirmedPlayBytes;
    uint32_t clockMark;    // soundClock when the play bytes were last confirmed
    int32_t completedSince;
    PacketSlot slots[kStreamPacketSlots];
    StreamClip queue[kStreamClipQueueSize];
    int32_t queueCount;
    uint8_t* allocation;   // the ring's allocation (the ring starts inside it)
};

struct ChannelStatus {
    int32_t submitPosition;
    int32_t consumedPosition; // rounded down to a multiple of 2048
    int32_t currentLevel;
    int32_t playPosition;     // bytes
};

extern StreamChannel streamChannels[kStreamChannelCount];
// The driver's status records, refreshed by kDriverRefreshStatus (read-only).
extern const ChannelStatus (&channelStatus)[kStreamChannelCount];
// Per channel: the factor set by the game (the music factor or ambient gain on channel 2).
extern float channelFactors[kStreamChannelCount];

// Start-up (from initSoundSystem): the three rings and streams, then the driver start.
void initVoiceStreamChannels();
// Teardown (from shutdownSoundSystem): releases the streams and rings, forgets every clip
// and the read in flight.
void shutdownVoiceStreamChannels();
void forgetStreamReads();
// Whether the driver runs: false when no channel got a stream (no audio device), so callers
// that wait for speech do not wait on a channel that never plays.
bool soundDriverActive();

// Carries out a driver command with its argument block (int32 words). Returns the first word
// of the status block: channel 0's submit position.
int32_t soundDriverCommand(int32_t code, const void* args, int32_t argBytes);

// Queues a byte range of a bank file ("d:\res\<file>") on a channel. A negative length means
// the rest of the file from the offset. Returns the length queued (rounded down to 72), or -1
// with nothing queued for: an inactive channel, a full queue, a name over 15 characters, a
// file that cannot be opened, or a range outside the file.
int32_t queueStreamClip(int32_t channel, const char* file, int32_t flags, int32_t offset,
                        int32_t length);
// Appends an end entry unless the queue is full or already ends with one.
void queueStreamEnd(int32_t channel);
// Clears the hold of the first held entry.
void releaseHeldClip(int32_t channel);
// The length field of the channel's first held entry (the bytes it has left to read); -1 when
// no held entry remains.
int32_t heldStreamClipLength(int32_t channel);
// Forgets the current clip and the queue and stops the channel.
void resetStream(int32_t channel);
// 0 when the channel is idle or its next clip is held; else the flags of the clip playing (or
// about to start) with bit 0 set.
int32_t getStreamStatus(int32_t channel);
// Bytes played on the channel since it was last stopped; 0 without a current clip.
int32_t getStreamPosition(int32_t channel);
// Sets each channel's volume from its factor and level factor.
void applyStreamVolumes();
// Every 4th sound frame: completes the last read, starts queued clips, issues the next read.
// Nothing happens until the texture cache is ready: the game installs the query (none: ready).
void updateVoiceStreams();
extern bool (*textureCacheReadyHook)();
// Once per sound update: levels toward their targets, the ambient loop's factor, volumes.
void updateStreamChannelLevels();
