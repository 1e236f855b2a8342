// The voice stream channels' creation and our sound driver: the numbered commands that submit
// ring bytes as packets, refresh the channel status, stop a channel and set its level, plus
// the channel volumes.
#include "audio/stream_channels.h"

#include "audio/direct_sound.h"
#include "audio/sound_system.h"
#include "audio/xbox_adpcm.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "port/mem/heap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Written only by refreshStatus, so between refresh commands readers see the last snapshot;
// getStreamPosition and updateVoiceStreams send the refresh before reading.
ChannelStatus g_status[kStreamChannelCount];
} // namespace

StreamChannel streamChannels[kStreamChannelCount];
const ChannelStatus (&channelStatus)[kStreamChannelCount] = g_status;
// Channel 0's factor is overwritten from the ambient-loop tweak on every updateStreamChannelLevels
// call.
float channelFactors[kStreamChannelCount] = {1.0f, 1.0f, 1.0f};

namespace {

// Per channel: the level factor (current level / 16384).
float channelLevelFactors[kStreamChannelCount] = {};

// Per channel: the stream format and ring size. 737280 is ten 0x12000-byte chunks, 442368 six and
// 331776 four and a half, all multiples of 72.
struct ChannelRole {
    uint16_t channels;
    uint32_t rate;
    int32_t ringSize;
    // By the field's own scale, -4096 is one octave below 48000 Hz, which matches the 24000 Hz
    // rate of channels 1 and 2.
    int32_t pitch; // in 1/4096 octave against 48000 Hz: the declared rate
};
constexpr ChannelRole kRoles[kStreamChannelCount] = {
    {2, 48000, 737280, 0},     // the level's ambient loop
    {1, 24000, 331776, -4096}, // speech
    {2, 24000, 442368, -4096}, // music and ambient schedule sounds
};

// The ring sits 2048 bytes into a 64-byte aligned block with room after it for a read
// rounded up to a sector.
constexpr int32_t kRingSlack = 4160;
// Together with kRingSlack: 64 bytes cover the alignment, 2048 this lead and 2048 the tail, 4160
// in all.
constexpr int32_t kRingLead = 2048;
// Consumed positions are reported rounded down: 5000 becomes 4096, so issueRead sees up to 2047
// more bytes in use than there are, never fewer.
constexpr int32_t kStatusGrain = 2048;

// Set in initVoiceStreamChannels when at least one channel got a stream.
bool g_driverActive = false;

// The argument block of kDriverCreateChannel, which the switch accepts and ignores.
struct CreateArgs {
    int32_t channel;
    uint8_t* ring;
    int32_t size;
};
// Same layout as the block stream_channels.cpp sends: the channel word first, which channelArg
// reads, then the value.
struct ChannelArgs {
    int32_t channel;
    int32_t value;
};

DirectSoundStream* streamOf(const StreamChannel& ch) { return soundStreamOf(ch.stream); }

bool streamPlaying(const StreamChannel& ch) {
    uint32_t status = 0;
    if (DirectSoundStream* s = streamOf(ch)) s->GetStatus(&status);
    return (status & kStreamStatusPlaying) != 0;
}

// How far a ring position lies behind the submit position (0: at it).
int32_t behindSubmit(const StreamChannel& ch, int32_t position) {
    // Example with ring 331776: submit 1000 and position 331000 give (1000 - 331000 + 331776) %
    // 331776 = 1776 bytes behind.
    return int32_t((int64_t(ch.submitPosition) - position % ch.ringSize + ch.ringSize) %
                   ch.ringSize);
}

// Splits the bytes into packets of at most ringSize / 8 bytes, each in a free slot. A 73728-byte
// read on the speech ring (41472 per packet) goes out as 41472 and 32256.
void submit(StreamChannel& ch, int32_t bytes) {
    DirectSoundStream* stream = streamOf(ch);
    if (!stream || ch.ringSize <= 0) return;
    while (bytes > 0) {
        PacketSlot* slot = nullptr;
        for (PacketSlot& s : ch.slots)
            if (s.state == 0) {
                slot = &s;
                break;
            }
        // Every slot in use: the rest is not submitted (its file bytes are skipped).
        if (!slot) break;
        const int32_t k = std::min(bytes, ch.ringSize / 8);
        bytes -= k;
        slot->bytes = k;
        slot->completedBytes = 0;
        slot->state = 1;
        slot->ringPosition = ch.submitPosition;
        StreamPacket packet;
        packet.data = ch.ring + ch.submitPosition;
        packet.bytes = uint32_t(k);
        packet.completedBytes = &slot->completedBytes;
        packet.status = &slot->status;
        // Submitting to an idle stream folds the finished bytes into the confirmed count and
        // restarts the clock mark, so the estimate counts from this start and not from the idle
        // time.
        if (!streamPlaying(ch)) {
            ch.confirmedPlayBytes += ch.completedSince;
            ch.clockMark = soundClock;
            ch.completedSince = 0;
        }
        // The stream writes the finish count and status back through pointers into the slot, which
        // stays in the channel until refreshStatus frees it.
        stream->Process(&packet, nullptr);
        ch.submitPosition = int32_t((int64_t(ch.submitPosition) + k) % ch.ringSize);
    }
    // On the speech ring, after four chunks the submit position is 294912 and only 36864 bytes
    // remain, less than a chunk, so it wraps to 0 and the tail stays unused.
    if (ch.ringSize - ch.submitPosition < kStreamChunkBytes) ch.submitPosition = 0;
}

// Frees every slot whose packet finished, moves the consumed position, counts the played bytes and
// publishes the snapshot; while packets are pending the play position is extrapolated from the
// sound clock.
void refreshStatus() {
    for (int c = 0; c < kStreamChannelCount; ++c) {
        StreamChannel& ch = streamChannels[c];
        ChannelStatus& st = g_status[c];
        if (ch.ringSize <= 0) {
            st = ChannelStatus{};
            continue;
        }
        bool pending = false;
        for (PacketSlot& s : ch.slots) {
            if (s.state == 0) continue;
            if (s.completedBytes != s.bytes) {
                pending = true;
                continue;
            }
            const int32_t end = int32_t((int64_t(s.ringPosition) + s.bytes) % ch.ringSize);
            // Finished slots are not visited in play order; the end closest behind the submit
            // position wins, so the consumed position never moves backward.
            if (behindSubmit(ch, end) < behindSubmit(ch, ch.consumedPosition))
                ch.consumedPosition = end;
            // Slots flushed by stopChannel (state 2) are freed without counting, since the stop
            // reset the counts.
            if (s.state != 2) ch.completedSince += s.bytes;
            s.state = 0;
        }
        // With nothing pending every finished byte is confirmed, and the play position is exact.
        if (!pending) {
            ch.confirmedPlayBytes += ch.completedSince;
            ch.completedSince = 0;
        }
        st.submitPosition = ch.submitPosition;
        st.consumedPosition = ch.consumedPosition / kStatusGrain * kStatusGrain;
        st.currentLevel = ch.currentLevel;
        // The clock advances 6000 bytes a second: x 2.25 gives 13500 a second, the data rate
        // of a mono 24000 Hz channel.
        st.playPosition = pending ? ch.confirmedPlayBytes +
                                        int32_t(double(soundClock - ch.clockMark) * 8 * 0.28125)
                                  : ch.confirmedPlayBytes;
    }
}

// Zeroes the play counts and flushes the stream, and marks slots still in use as flushed so
// refreshStatus frees them without counting. The ring positions are kept.
void stopChannel(StreamChannel& ch) {
    ch.confirmedPlayBytes = 0;
    ch.completedSince = 0;
    if (DirectSoundStream* s = streamOf(ch)) s->Flush();
    for (PacketSlot& s : ch.slots)
        if (s.state != 0) s.state = 2;
}

// Null for a missing or short block or a channel outside 0..2, so such commands do nothing. Stop
// needs only the channel word; submit and set-level need both words.
StreamChannel* channelArg(const void* args, int32_t argBytes, size_t need) {
    if (!args || argBytes < 0 || size_t(argBytes) < need) return nullptr;
    int32_t channel;
    std::memcpy(&channel, args, sizeof channel);
    if (channel < 0 || channel >= kStreamChannelCount) return nullptr;
    return &streamChannels[channel];
}

// Only valid after channelArg has checked that the block holds both words.
int32_t argValue(const void* args) {
    ChannelArgs a;
    std::memcpy(&a, args, sizeof a);
    return a.value;
}

// On a failed allocation the channel keeps ring size 0 and no stream, so issueRead and
// refreshStatus skip it. Without a stream the ring stays allocated until shutdown.
void createChannel(int c, DirectSound* device) {
    (void)device;
    StreamChannel& ch = streamChannels[c];
    ch = StreamChannel{};
    const ChannelRole& role = kRoles[c];
    auto* block = static_cast<uint8_t*>(memAlloc(size_t(role.ringSize) + kRingSlack));
    if (!block) return;
    ch.allocation = block;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t(63);
    ch.ring = reinterpret_cast<uint8_t*>(aligned) + kRingLead;
    ch.ringSize = role.ringSize;
    const CreateArgs create{c, ch.ring, ch.ringSize};
    soundDriverCommand(kDriverCreateChannel, &create, sizeof create);

    WAVEFORMATEX format;
    format.wFormatTag = kXboxAdpcmFormatTag;
    format.nChannels = role.channels;
    format.nSamplesPerSec = role.rate;
    format.nBlockAlign = uint16_t(kXboxAdpcmBlockBytes * role.channels);
    // Each block holds 64 samples per channel, so a 24000 Hz channel plays 375 blocks a second.
    format.nAvgBytesPerSec = format.nBlockAlign * role.rate / 64;
    format.wBitsPerSample = 4;
    format.cbSize = 2;
    format.samplesPerBlock = 64;
    StreamDesc desc;
    desc.flags = 0x40000000u | kDsCtrlVolume | kDsCtrlFrequency;
    desc.maxPackets = kStreamPacketSlots;
    desc.format = &format;
    IDirectSoundStream* stream = nullptr;
    createSoundStream(&desc, &stream);
    DirectSoundStream* s = soundStreamOf(stream);
    if (s && s->source == 0) {
        // No audio device: no source to play on. The channel stays inactive.
        s->Release();
        s = nullptr;
    }
    if (!s) return;
    ch.stream = s;
    s->setVolume(0);
    s->setFrequency(frequencyOfPitch(role.pitch));
}

} // namespace

// Level factors start at 0, so every channel stays silent until a level command raises its target
// and updateStreamChannelLevels moves toward it.
void initVoiceStreamChannels() {
    DirectSound* device = createDirectSound();
    bool any = false;
    for (int c = 0; c < kStreamChannelCount; ++c) {
        createChannel(c, device);
        g_status[c] = ChannelStatus{};
        channelFactors[c] = 1.0f;
        channelLevelFactors[c] = 0.0f;
        any = any || streamChannels[c].stream;
    }
    g_driverActive = any;
    soundDriverCommand(kDriverStart, nullptr, 0);
}

// Frees the allocation, not the ring, which points 2048 bytes or more inside it, and clears the
// reader state so no read is completed against a cleared channel.
void shutdownVoiceStreamChannels() {
    for (StreamChannel& ch : streamChannels) {
        if (DirectSoundStream* s = streamOf(ch)) {
            s->Flush();
            s->Release();
        }
        if (ch.allocation) memFree(ch.allocation);
        ch = StreamChannel{};
    }
    for (ChannelStatus& st : g_status) st = ChannelStatus{};
    forgetStreamReads();
    g_driverActive = false;
}

bool soundDriverActive() { return g_driverActive; }

// Runs on the caller's thread and finishes before returning. Start and create do nothing; whatever
// the code, the result is channel 0's submit position from the last refresh.
int32_t soundDriverCommand(int32_t code, const void* args, int32_t argBytes) {
    switch (code) {
    case kDriverStart:
    case kDriverCreateChannel: break;
    case kDriverSubmit:
        if (StreamChannel* ch = channelArg(args, argBytes, sizeof(ChannelArgs)))
            submit(*ch, argValue(args));
        break;
    case kDriverRefreshStatus: refreshStatus(); break;
    case kDriverStop:
        if (StreamChannel* ch = channelArg(args, argBytes, sizeof(int32_t))) stopChannel(*ch);
        break;
    case kDriverSetLevel:
        if (StreamChannel* ch = channelArg(args, argBytes, sizeof(ChannelArgs)))
            ch->targetLevel = std::clamp(argValue(args), 0, kStreamLevelFull);
        break;
    default: break;
    }
    return g_status[0].submitPosition;
}

void applyStreamVolumes() {
    for (int c = 0; c < kStreamChannelCount; ++c) {
        DirectSoundStream* s = streamOf(streamChannels[c]);
        if (!s) continue;
        // The product is floored at 0.00001 so millibelsOf always gets a positive value, even at
        // level 0.
        const double v = std::max(0.00001, double(channelFactors[c]) * channelLevelFactors[c]);
        s->setVolume(millibelsOf(float(v)));
    }
}

// Each call moves the current level at most 512 toward its target, so a rise from 0 to 16383 takes
// 32 calls. Dividing by 16384 makes full level slightly below 1.
void updateStreamChannelLevels() {
    for (int c = 0; c < kStreamChannelCount; ++c) {
        StreamChannel& ch = streamChannels[c];
        if (ch.currentLevel < ch.targetLevel)
            ch.currentLevel = std::min(ch.targetLevel, ch.currentLevel + kStreamLevelStep);
        else if (ch.currentLevel > ch.targetLevel)
            ch.currentLevel = std::max(ch.targetLevel, ch.currentLevel - kStreamLevelStep);
        channelLevelFactors[c] = float(ch.currentLevel) / 16384.0f;
    }
    channelFactors[0] = tweak::groupVolume_ambientLoop / 256.0f;
    applyStreamVolumes();
}
