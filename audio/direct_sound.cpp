/*
 * Implements sound buffers on OpenAL. Each CTrack owns one source and at most one attached buffer,
 * and DirectSoundInstance adds the format, volume and pitch handling. createSoundBuffer makes a
 * listener-relative source, stores the creation flags that gate setVolume and setFrequency, and
 * links the instance into a file-local list. destroySoundBuffer unlinks the instance from that
 * list before deleting it. The device is a singleton: creating it opens OpenAL when no context
 * record exists, and destroying it frees that record.
 */
#include "audio/direct_sound.h"

#include "audio/direct_sound_lists.h"
#include "audio/openal_context.h"

#include <cmath>
#include <new>

// ---- CTrack ----------------------------------------------------------------------------

CTrack::CTrack() = default;

// The attached buffer is read before detaching so it can be deleted after the source. When bit 30
// of stateFlags is set, the buffer is not read and so is not deleted.
CTrack::~CTrack() {
    if (source == 0) return;
    ALint attached = 0;
    if (!(stateFlags & (1u << 30))) alGetSourcei(source, AL_BUFFER, &attached);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    ALuint b = ALuint(attached);
    if (b) alDeleteBuffers(1, &b);
    source = 0;
    buffer = 0;
}

ALint CTrack::sourceState() const {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

int CTrack::play() {
    // Any non-zero loopCount loops the buffer; the count is not used as a number of repeats.
    alSourcei(source, AL_LOOPING, loopCount != 0 ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    stateFlags &= ~2u;
    return 0;
}

int CTrack::stop(bool pause) {
    if (pause)
        alSourcePause(source);
    else
        alSourceStop(source);
    return 0;
}

int CTrack::getStatus() {
    switch (sourceState()) {
    case AL_PAUSED: return 2;
    case AL_INITIAL:
    case AL_STOPPED: return 0;
    default: return 1;
    }
}

int32_t CTrack::getSampleOffset() {
    ALint v = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &v);
    return v;
}

int32_t CTrack::getByteOffset() {
    ALint v = 0;
    alGetSourcei(source, AL_BYTE_OFFSET, &v);
    return v;
}

int32_t CTrack::getBufferSize() {
    ALint v = 0;
    if (buffer) alGetBufferi(buffer, AL_SIZE, &v);
    return v;
}

bool CTrack::isValid() { return true; }

float CTrack::getSecOffset() {
    ALfloat v = 0;
    alGetSourcef(source, AL_SEC_OFFSET, &v);
    return v;
}

void CTrack::update() {}

// ---- instances -------------------------------------------------------------------------

ALenum alFormatFor(uint16_t channels, uint16_t bits) {
    // Any sample size other than 8 is treated as 16-bit, and any channel count other than 1 as
    // stereo.
    if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

template <class I, class T> void DirectSoundInstance<I, T>::setFormat(const WAVEFORMATEX& f) {
    format = f;
    format.cbSize = 0;
}

template <class I, class T>
void DirectSoundInstance<I, T>::setBufferData(const void* data, uint32_t bytes) {
    // Stopping and detaching the old buffer first lets OpenAL delete it. The rate is read from the
    // stored format, so setFormat must be called before the data is set.
    if (this->buffer) {
        this->stop(false);
        alSourcei(this->source, AL_BUFFER, 0);
        alDeleteBuffers(1, &this->buffer);
        this->buffer = 0;
    }
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, alFormatFor(format.nChannels, format.wBitsPerSample), data, ALsizei(bytes),
                 ALsizei(format.nSamplesPerSec));
    this->buffer = b;
    alSourcei(this->source, AL_BUFFER, ALint(b));
}

template <class I, class T> void DirectSoundInstance<I, T>::setVolume(int32_t millibels) {
    if (!(this->creationFlags & kDsCtrlVolume)) return;
    this->volume = millibels;
    // Summed in 64 bits so the two offsets and the request cannot overflow before the clamp.
    int64_t total = int64_t(this->millibelOffsetA) + this->millibelOffsetB + millibels;
    total = total < -10000 ? -10000 : (total > 0 ? 0 : total);
    // Converts millibels to gain as 10^(mB/2000): -2000 gives 0.1, and -10000 is forced to
    // silence.
    float gain = total == -10000 ? 0.0f : std::pow(10.0f, float(total) / 2000.0f);
    alSourcef(this->source, AL_GAIN, gain * this->gainFactorA * this->gainFactorB);
}

template <class I, class T> void DirectSoundInstance<I, T>::setFrequency(uint32_t hertz) {
    if (!(this->creationFlags & kDsCtrlFrequency)) return;
    // A zero rate on either side has no pitch; keep the last one rather than feed log2 a 0.
    if (hertz == 0 || format.nSamplesPerSec == 0) return;
    // Example: 24000 Hz against a 48000 Hz format gives log2(0.5) * 1200 = -1200 cents. With no
    // offset, that yields pitch 2^(-1200/1200) = 0.5 below.
    double cents = std::trunc(std::log2(double(hertz) / format.nSamplesPerSec) * 1200.0);
    cents = cents < -32768 ? -32768 : (cents > 32767 ? 32767 : cents);
    this->pitchCents = int16_t(cents);
    int16_t total = int16_t(this->pitchCents + this->pitchOffsetCents);
    alSourcef(this->source, AL_PITCH, std::pow(2.0f, float(total) / 1200.0f));
}

// Both instance kinds are instantiated here because the member templates are defined only in this
// file.
template class DirectSoundInstance<IDirectSoundBuffer, CTrack>;
template class DirectSoundInstance<IDirectSoundStream, CBufferQueueTrack>;

// ---- device and buffers ----------------------------------------------------------------

namespace {

InstanceList<DirectSoundBuffer> g_buffers;

const WAVEFORMATEX& defaultFormat() {
    static const WAVEFORMATEX f{};
    return f;
}

} // namespace

DirectSound::~DirectSound() {
    // Frees only the OpenAL record and its listeners; the device and context stay open.
    if (OpenALContext::s_pInstance) shutdownOpenAL();
}

DirectSound* createDirectSound() {
    if (DirectSound::s_pInstance) return DirectSound::s_pInstance;
    if (!OpenALContext::s_pInstance) initOpenAL();
    return KOT::Singleton<DirectSound>::create();
}

void destroyDirectSound() {
    delete DirectSound::s_pInstance;
    DirectSound::s_pInstance = nullptr;
}

int32_t createSoundBuffer(IDirectSound*, const BufferDesc* desc, IDirectSoundBuffer** out) {
    auto* inst = new (std::nothrow) DirectSoundBuffer();
    if (inst) {
        inst->creationFlags = desc ? desc->flags : 0;
        // A null description leaves the creation flags at 0, so setVolume and setFrequency then do
        // nothing.
        alGenSources(1, &inst->source);
        alSourcei(inst->source, AL_SOURCE_RELATIVE, AL_TRUE);  // on the listener
        inst->format = (desc && desc->format) ? *desc->format : defaultFormat();
        g_buffers.append(inst);
    }
    if (out) *out = inst;
    // Returns 0 even when allocation fails, so callers must test *out.
    return 0;
}

DirectSoundBuffer* soundBufferOf(IDirectSoundBuffer* buffer) {
    return static_cast<DirectSoundBuffer*>(buffer);
}

void destroySoundBuffer(IDirectSoundBuffer* buffer) {
    DirectSoundBuffer* inst = soundBufferOf(buffer);
    if (!inst) return;
    inst->stop(false);
    g_buffers.remove(inst);
    delete inst;
}

int liveSoundBufferCount() { return g_buffers.count(); }
