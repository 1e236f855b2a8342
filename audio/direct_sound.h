#pragma once
// The console-style DirectSound interface on OpenAL: a sound buffer is one OpenAL source with
// one buffer attached; a stream is one source with a queue of buffers, one per submitted
// packet, whose completion is reported back once per frame by serviceSoundStreams.
// Callers reach into the instances directly for volume, frequency, data and playback.
// Every source is made relative to the listener at its origin, heard as it is; the sound layer
// places its positional voices in the world itself.
#include "kot/patterns/singleton.h"

#include <AL/al.h>

#include <cstdint>
#include <deque>

struct WAVEFORMATEX {
    uint16_t wFormatTag = 1;
    uint16_t nChannels = 1;
    uint32_t nSamplesPerSec = 48000;
    uint32_t nAvgBytesPerSec = 96000;
    uint16_t nBlockAlign = 2;
    uint16_t wBitsPerSample = 16;
    uint16_t cbSize = 0;
    uint16_t samplesPerBlock = 0;  // the extra word of XboxAdpcm formats (cbSize 2)
};
constexpr uint16_t kWaveFormatPcm = 1;

// Creation flags.
constexpr uint32_t kDsCtrlFrequency = 0x20;
constexpr uint32_t kDsCtrlVolume = 0x80;

struct BufferDesc {
    uint32_t size = 0;   // ignored
    uint32_t flags = 0;  // creation flags
    uint64_t reserved = 0;
    const WAVEFORMATEX* format = nullptr;  // null: PCM mono 16-bit 48000 Hz
};

struct StreamDesc {
    uint32_t flags = 0;
    uint32_t maxPackets = 0;  // not used
    const WAVEFORMATEX* format = nullptr;
    void* reserved[2] = {};
};

struct StreamPacket {
    const void* data = nullptr;
    uint32_t bytes = 0;
    int32_t* completedBytes = nullptr;  // 0 while queued, the byte count once played
    int32_t* status = nullptr;          // copied, never written
    void* reserved[2] = {};
};

// The third 32-bit field receives the played time of a stream (Process without a packet).
struct StreamProcessInfo {
    uint32_t reserved0 = 0;
    uint32_t reserved1 = 0;
    float playedSeconds = 0;
};

constexpr uint32_t kStreamStatusPlaying = 0x10000;
constexpr uint32_t kStreamStatusPending = 0x20000;

class CTrackEXT {
public:
    ALuint source = 0;
    ALuint buffer = 0;  // 0 when none is attached
};

class CTrack : public CTrackEXT {
public:
    CTrack();
    virtual ~CTrack();
    virtual int play();
    virtual int stop(bool pause);
    // 2 paused, 0 initial or stopped, 1 otherwise.
    virtual int getStatus();
    virtual int32_t getSampleOffset();
    virtual int32_t getByteOffset();
    virtual int32_t getBufferSize();
    virtual bool isValid();
    virtual float getSecOffset();
    virtual void update();

    uint32_t stateFlags = 0;  // bit 1 cleared by play; bit 30: buffer not owned
    uint32_t creationFlags = 0;
    int32_t millibelOffsetA = 0;
    int32_t volume = 0;  // millibels
    int32_t millibelOffsetB = 0;
    float gainFactorA = 1.0f;
    float gainFactorB = 1.0f;
    int16_t pitchCents = 0;
    int16_t pitchOffsetCents = 0;
    int16_t loopCount = 0;  // non-zero loops

    // The OpenAL source state (AL_INITIAL when OpenAL leaves it unwritten).
    ALint sourceState() const;
};

struct PendingPacket {
    StreamPacket packet;
    ALuint buffer;
};

class CBufferQueueTrack : public CTrack {
public:
    ~CBufferQueueTrack() override;
    int getStatus() override;
    int32_t getByteOffset() override;

    int32_t bytesFinished = 0;
    std::deque<PendingPacket> pending;
};

class IDirectSound {
public:
    virtual ~IDirectSound() = default;
};
class IDirectSoundBuffer {
public:
    virtual ~IDirectSoundBuffer() = default;
};
class IDirectSoundStream {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual int32_t GetInfo(void* info) = 0;
    virtual int32_t GetStatus(uint32_t* status) = 0;
    virtual int32_t Process(const StreamPacket* packet, StreamProcessInfo* info) = 0;
    virtual int32_t Discontinuity() = 0;
    virtual int32_t Flush() = 0;
    virtual ~IDirectSoundStream() = default;
};

template <class I> class DSTypeRefCounted : public I {
public:
    int32_t refCount = 1;
};

template <class I, class T> class DirectSoundInstance : public DSTypeRefCounted<I>, public T {
public:
    void setFormat(const WAVEFORMATEX& format);
    // Replaces the attached buffer by one holding `bytes` bytes of the instance's format.
    void setBufferData(const void* data, uint32_t bytes);
    // Millibels, clamped to -10000..0 with the offsets; only with volume control.
    void setVolume(int32_t millibels);
    // Hertz, as a pitch in cents against the format's rate; only with frequency control.
    void setFrequency(uint32_t hertz);

    DirectSoundInstance* next = nullptr;
    WAVEFORMATEX format;
    int32_t reserved = 0;
};

using DirectSoundBuffer = DirectSoundInstance<IDirectSoundBuffer, CTrack>;

class DirectSoundStream final : public DirectSoundInstance<IDirectSoundStream, CBufferQueueTrack> {
public:
    ~DirectSoundStream() override;
    int32_t AddRef() override;
    int32_t Release() override;
    int32_t GetInfo(void* info) override;
    int32_t GetStatus(uint32_t* status) override;
    int32_t Process(const StreamPacket* packet, StreamProcessInfo* info) override;
    int32_t Discontinuity() override;
    int32_t Flush() override;
};

// The device object; made once by the sound system's start-up, which opens OpenAL first.
class DirectSound : public DSTypeRefCounted<IDirectSound>, public KOT::Singleton<DirectSound> {
public:
    ~DirectSound() override;
};
// Opens OpenAL when needed and makes the device; the existing one when it exists.
DirectSound* createDirectSound();
// Deletes the device (which shuts the OpenAL record down); teardown only.
void destroyDirectSound();

// Writes the new interface pointer (null when the allocation failed) to `out`; returns 0.
int32_t createSoundBuffer(IDirectSound* device, const BufferDesc* desc, IDirectSoundBuffer** out);
int32_t createSoundStream(const StreamDesc* desc, IDirectSoundStream** out);
// The instance behind an interface pointer.
DirectSoundBuffer* soundBufferOf(IDirectSoundBuffer* buffer);
DirectSoundStream* soundStreamOf(IDirectSoundStream* stream);
// Deletes a sound buffer (the interface's virtual destructor): stops, unlinks and frees it.
void destroySoundBuffer(IDirectSoundBuffer* buffer);

// Once per frame: completes the packets whose buffers OpenAL has finished.
void serviceSoundStreams();
// Queues one packet on a stream track (ADPCM is decoded here).
void queueTrackBuffer(CBufferQueueTrack& track, const StreamPacket& packet,
                      const WAVEFORMATEX& format);

// The OpenAL format for a channel count and sample size (8-bit or 16-bit).
ALenum alFormatFor(uint16_t channels, uint16_t bitsPerSample);
// Live instances, for tests and diagnostics.
int liveSoundBufferCount();
int liveSoundStreamCount();
