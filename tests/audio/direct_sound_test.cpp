/*
 * Tests the DirectSound layer that runs on OpenAL, using a loopback device. Each test creates
 * buffers and streams through the fixture, then reads back their fields and OpenAL source state,
 * or renders audio and measures pitch and gain. SetUp creates the device and opens the loopback
 * before the test body runs. TearDown destroys each recorded buffer and releases each recorded
 * stream, then tears down the device and the OpenAL device, so a test that frees an object itself
 * must also remove it from those lists. Streams advance in a fixed order: Process queues a packet,
 * audio is rendered, then serviceSoundStreams writes the completion words.
 */
#include "audio/direct_sound.h"
#include "audio/openal_context.h"
#include "audio/xbox_adpcm.h"
#include "port/events/event_listeners.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/xbox_adpcm_builder.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::LoopbackAudio;

namespace {

class DirectSoundTest : public ::testing::Test {
protected:
    // The ASSERTs stop the test here if the device cannot be created or the loopback cannot be
    // opened.
    void SetUp() override {
        device = createDirectSound();
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(audio.open());
    }
    // Buffers and streams go before the device that made them, and the OpenAL device is closed
    // last.
    void TearDown() override {
        for (auto* b : buffers) destroySoundBuffer(b);
        for (auto* s : streams) s->Release();
        destroyDirectSound();
        closeOpenALDevice();
    }
    // The interface pointer is recorded for TearDown, and the implementation behind it is returned
    // through soundBufferOf. The creation result is only checked with EXPECT, so the test goes on
    // even if creation fails.
    DirectSoundBuffer* makeBuffer(uint32_t flags, const WAVEFORMATEX* format) {
        BufferDesc desc;
        desc.flags = flags;
        desc.format = format;
        IDirectSoundBuffer* out = nullptr;
        EXPECT_EQ(createSoundBuffer(device, &desc, &out), 0);
        buffers.push_back(out);
        return soundBufferOf(out);
    }
    // The format is passed by address and the queue allows 16 packets. The stream is recorded so
    // TearDown releases it.
    DirectSoundStream* makeStream(const WAVEFORMATEX& format, uint32_t flags = 0) {
        StreamDesc desc;
        desc.flags = flags;
        desc.maxPackets = 16;
        desc.format = &format;
        IDirectSoundStream* out = nullptr;
        EXPECT_EQ(createSoundStream(&desc, &out), 0);
        streams.push_back(out);
        return soundStreamOf(out);
    }
    // Reads AL_GAIN back from the track's OpenAL source. The result stays -1 if the query writes
    // nothing.
    static float gainOf(CTrack& t) {
        ALfloat g = -1;
        alGetSourcef(t.source, AL_GAIN, &g);
        return g;
    }
    // Xbox ADPCM uses 36 bytes per channel for each 64-sample block. For example, 2 channels at
    // 24000 Hz give nBlockAlign 72 and nAvgBytesPerSec 72*24000/64 = 27000.
    static WAVEFORMATEX adpcmFormat(uint16_t channels, uint32_t rate) {
        WAVEFORMATEX f;
        f.wFormatTag = kXboxAdpcmFormatTag;
        f.nChannels = channels;
        f.nSamplesPerSec = rate;
        f.nBlockAlign = uint16_t(36 * channels);
        f.nAvgBytesPerSec = f.nBlockAlign * rate / 64;
        f.wBitsPerSample = 4;
        f.cbSize = 2;
        f.samplesPerBlock = 64;
        return f;
    }
    // AL_SIZE is the uploaded byte count of an OpenAL buffer; the result stays -1 if the query
    // writes nothing.
    static ALint bufferSize(ALuint b) {
        ALint size = -1;
        alGetBufferi(b, AL_SIZE, &size);
        return size;
    }

    LoopbackAudio audio;
    IDirectSound* device = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
    std::vector<IDirectSoundStream*> streams;
};

} // namespace

// With no format the buffer is PCM, mono, 16-bit, 48 kHz, which gives 2 bytes per frame and 96000
// bytes per second. With no descriptor at all the creation flags are 0, and with no volume control
// setVolume changes neither the gain nor the stored volume.
TEST_F(DirectSoundTest, MissingFormatMeansMono16At48k) {
    auto* b = makeBuffer(kDsCtrlVolume, nullptr);
    EXPECT_EQ(b->format.wFormatTag, 1);
    EXPECT_EQ(b->format.nChannels, 1);
    EXPECT_EQ(b->format.nSamplesPerSec, 48000u);
    EXPECT_EQ(b->format.nAvgBytesPerSec, 96000u);
    EXPECT_EQ(b->format.nBlockAlign, 2);
    EXPECT_EQ(b->format.wBitsPerSample, 16);
    EXPECT_NE(b->source, 0u);

    IDirectSoundBuffer* out = nullptr;
    createSoundBuffer(device, nullptr, &out);
    buffers.push_back(out);
    auto* plain = soundBufferOf(out);
    EXPECT_EQ(plain->creationFlags, 0u);
    EXPECT_EQ(plain->format.nSamplesPerSec, 48000u);
    plain->setVolume(-10000);  // no volume control: ignored
    EXPECT_FLOAT_EQ(gainOf(*plain), 1.0f);
    EXPECT_EQ(plain->volume, 0);
}

// Gain is 10^(mB/2000), clamped to 0..1: -2000 gives 0.1 and -600 gives 10^-0.3 ≈ 0.501187. At
// -10000 and below the gain is 0, and at 0 and above it is 1. The stored volume keeps the raw
// value even when the gain is clamped (500, -20000).
TEST_F(DirectSoundTest, VolumeInMillibelsBecomesGain) {
    auto* b = makeBuffer(kDsCtrlVolume, nullptr);
    struct Case {
        int32_t mb;
        float gain;
    } cases[] = {{-10000, 0.0f}, {0, 1.0f}, {500, 1.0f}, {-2000, 0.1f}, {-600, 0.501187f},
                 {-20000, 0.0f}};
    for (auto c : cases) {
        b->setVolume(c.mb);
        EXPECT_NEAR(gainOf(*b), c.gain, 1e-5) << c.mb << " mB";
        EXPECT_EQ(b->volume, c.mb);
    }
}

// Against the 48000 Hz base, 24000 Hz is one octave down, so -1200 cents and AL_PITCH 0.5; 3000 Hz
// is four octaves down, so -4800.
TEST_F(DirectSoundTest, FrequencyBecomesPitchInCents) {
    auto* b = makeBuffer(kDsCtrlFrequency, nullptr);
    b->setFrequency(24000);
    EXPECT_EQ(b->pitchCents, -1200);
    ALfloat pitch = 0;
    alGetSourcef(b->source, AL_PITCH, &pitch);
    EXPECT_NEAR(pitch, 0.5f, 1e-6);
    b->setFrequency(3000);
    EXPECT_EQ(b->pitchCents, -4800);
    b->setFrequency(0);  // no pitch to take: the last one stays
    EXPECT_EQ(b->pitchCents, -4800);
}

TEST_F(DirectSoundTest, ToneAndAttenuationMeasureOnLoopback) {
    auto* b = makeBuffer(kDsCtrlVolume | kDsCtrlFrequency, nullptr);
    auto bytes = testsupport::sineBytes16(1000.0, 48000, 48000, 12000);
    b->setBufferData(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(b->getBufferSize(), int32_t(bytes.size()));
    b->setVolume(0);
    b->setFrequency(48000);
    b->play();
    // A quarter second of output: the 1000 Hz tone must come back within 1 Hz at unit pitch.
    audio.render(48000 / 4);
    const double freq = testsupport::channelFrequency(audio.samples(), 1000, 10000, 0, 48000);
    EXPECT_NEAR(freq, 1000.0, 1.0);
    const double loud = testsupport::channelRms(audio.samples(), 2000, 9600, 0);
    // -600 mB should scale the RMS by the same 0.501 that the gain case above expects.
    b->setVolume(-600);
    audio.clear();
    audio.render(3000);  // gains ramp after a change
    audio.render(9600);
    // The window starts at frame 3000, after the ramp frames rendered first.
    const double quiet = testsupport::channelRms(audio.samples(), 3000, 9600, 0);
    EXPECT_NEAR(quiet / loud, 0.501, 0.005);
}

// Only whole blocks decode, at 65 frames per block. One mono block of 36 bytes gives 130 bytes and
// one stereo block of 72 gives 260. Trailing bytes (40 mono, 100 stereo) are dropped, and 35 mono
// bytes give an empty upload that is still queued as one pending entry.
TEST_F(DirectSoundTest, AdpcmPacketsUploadDecodedPcm) {
    struct Case {
        uint16_t channels;
        uint32_t bytes;
        ALint uploaded;
    } cases[] = {{2, 72, 260}, {1, 36, 130}, {1, 40, 130}, {2, 100, 260}, {1, 35, 0}};
    for (auto c : cases) {
        auto fmt = adpcmFormat(c.channels, 24000);
        auto* s = makeStream(fmt);
        std::vector<uint8_t> data(c.bytes, 0x11);
        for (uint16_t ch = 0; ch < c.channels; ++ch) data[4 * ch + 2] = 10;
        StreamPacket p;
        p.data = data.data();
        p.bytes = c.bytes;
        s->Process(&p, nullptr);
        ASSERT_EQ(s->pending.size(), 1u);
        EXPECT_EQ(bufferSize(s->pending.front().buffer), c.uploaded)
            << c.bytes << " bytes, " << c.channels << " channels";
    }
}

TEST_F(DirectSoundTest, CompletionWordsFollowPlayback) {
    auto fmt = adpcmFormat(2, 48000);
    // Each packet holds 260 frames, about 5.4 ms at 48 kHz; Process sets each completion word to 0
    // when the packet is queued.
    auto* s = makeStream(fmt, 0x400000A0);
    auto data = testsupport::encodeXboxAdpcm(
        testsupport::sineSamples16(440, 48000, 65 * 4, 8000, 2), 2);  // 4 blocks, 260 frames
    int32_t done[2] = {-1, -1};
    StreamPacket p[2];
    for (int i = 0; i < 2; ++i) {
        p[i].data = data.data();
        p[i].bytes = uint32_t(data.size());
        p[i].completedBytes = &done[i];
        s->Process(&p[i], nullptr);
    }
    EXPECT_EQ(done[0], 0);
    EXPECT_EQ(done[1], 0);
    uint32_t status = 0;
    s->GetStatus(&status);
    EXPECT_EQ(status, kStreamStatusPlaying);

    // 300 frames passes the first packet's 260 but not the second, which ends at 520. Completion
    // is only written when the stream is serviced.
    audio.render(300);  // past the first packet only
    serviceSoundStreams();
    EXPECT_EQ(done[0], int32_t(data.size()));
    EXPECT_EQ(done[1], 0);

    // The 1100 rendered frames are past both packets, so the source has stopped. The status still
    // reads pending until serviceSoundStreams sees the stop, marks the second packet done, clears
    // the status and counts both packets in bytesFinished.
    audio.render(800);  // the queue runs dry: the source stops by itself
    s->GetStatus(&status);
    EXPECT_EQ(status, kStreamStatusPending);  // stopped, yet not serviced
    serviceSoundStreams();
    EXPECT_EQ(done[1], int32_t(data.size()));
    s->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(s->bytesFinished, int32_t(2 * data.size()));

    int32_t again = -1;
    StreamPacket next = p[0];
    next.completedBytes = &again;
    s->Process(&next, nullptr);  // a dry stream starts again on its next packet
    s->GetStatus(&status);
    EXPECT_EQ(status, kStreamStatusPlaying);
    EXPECT_EQ(again, 0);
}

// Flush completes every queued packet with its full 360 bytes and leaves no buffer queued on the
// source, without rendering anything.
TEST_F(DirectSoundTest, FlushCompletesEveryPendingPacket) {
    auto fmt = adpcmFormat(1, 24000);
    auto* s = makeStream(fmt);
    std::vector<uint8_t> data(36 * 10, 0x22);
    int32_t done[3] = {-1, -1, -1};
    for (auto& d : done) {
        StreamPacket p;
        p.data = data.data();
        p.bytes = uint32_t(data.size());
        p.completedBytes = &d;
        s->Process(&p, nullptr);
    }
    s->Flush();
    for (int32_t d : done) EXPECT_EQ(d, int32_t(data.size()));
    EXPECT_TRUE(s->pending.empty());
    ALint queued = -1;
    alGetSourcei(s->source, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 0);
}

// Stereo 16-bit PCM is 4 bytes per frame and 192000 bytes per second. Process with no packet only
// fills the info, which reads 0 before anything has played. Two 0.1 s packets and 7200 rendered
// frames (0.15 s) then read about 0.15 once serviced.
TEST_F(DirectSoundTest, PlayedTimeOfAStream) {
    WAVEFORMATEX pcm;
    pcm.nChannels = 2;
    pcm.nSamplesPerSec = 48000;
    pcm.nBlockAlign = 4;
    pcm.nAvgBytesPerSec = 192000;
    auto* s = makeStream(pcm);
    StreamProcessInfo info;
    info.playedSeconds = -1;
    s->Process(nullptr, &info);
    EXPECT_EQ(info.playedSeconds, 0.0f);

    auto data = testsupport::sineBytes16(440, 48000, 4800, 5000, 2);  // 0.1 s
    StreamPacket p;
    p.data = data.data();
    p.bytes = uint32_t(data.size());
    s->Process(&p, nullptr);
    s->Process(&p, nullptr);
    audio.render(4800 + 2400);
    serviceSoundStreams();
    s->Process(nullptr, &info);
    EXPECT_NEAR(info.playedSeconds, 0.15, 0.01);
}

TEST_F(DirectSoundTest, SuspendAndResumeListeners) {
    OpenALContext* ctx = OpenALContext::s_pInstance;
    ASSERT_NE(ctx, nullptr);
    // The loopback device cannot be paused: take the context path.
    ctx->devicePause = nullptr;
    ctx->deviceResume = nullptr;
    EXPECT_EQ(ctx->active, 1);
    fireEventListeners(kEventSuspend);
    EXPECT_EQ(ctx->active, 0);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    fireEventListeners(kEventResume);
    EXPECT_EQ(ctx->active, 1);
    EXPECT_EQ(alcGetCurrentContext(), ctx->context);

    const int rows = eventListenerCount();
    // Shutdown removes its two event listeners and clears the singleton.
    shutdownOpenAL();
    EXPECT_EQ(eventListenerCount(), rows - 2);
    EXPECT_EQ(OpenALContext::s_pInstance, nullptr);
}

TEST_F(DirectSoundTest, InstancesJoinAndLeaveTheirLists) {
    // Buffers are counted against the count at entry, while the stream count is absolute.
    const int before = liveSoundBufferCount();
    auto* a = makeBuffer(0, nullptr);
    makeBuffer(0, nullptr);
    EXPECT_EQ(liveSoundBufferCount(), before + 2);
    destroySoundBuffer(a);
    // Removing the entry stops TearDown from destroying the buffer a second time.
    buffers.erase(buffers.begin());
    EXPECT_EQ(liveSoundBufferCount(), before + 1);

    WAVEFORMATEX f;
    auto* s = makeStream(f);
    EXPECT_EQ(liveSoundStreamCount(), 1);
    // A new stream starts with one reference. The list is cleared before the last Release so
    // TearDown does not release it again, and the stream leaves the live list when its count
    // reaches 0.
    EXPECT_EQ(s->AddRef(), 2);
    EXPECT_EQ(s->Release(), 1);
    streams.clear();
    EXPECT_EQ(s->Release(), 0);
    EXPECT_EQ(liveSoundStreamCount(), 0);
}
