/*
 * Implements streams. Process with a packet uploads it into a fresh OpenAL buffer, queues that
 * buffer on the stream's source, restarts an idle source and appends a pending record in the same
 * order. serviceSoundStreams runs once per frame over the file-local stream list. It completes as
 * many pending records as OpenAL reports processed, deleting their buffers and writing each byte
 * count back to the packet. bytesFinished sums the completed bytes so that offsets and played time
 * cover the whole stream.
 */
#include "audio/direct_sound.h"

#include "audio/direct_sound_lists.h"
#include "audio/xbox_adpcm.h"

#include <new>
#include <vector>

namespace {

InstanceList<DirectSoundStream> g_streams;

// Decoded ADPCM of one packet; the main thread is the only user.
std::vector<int16_t>& decodeScratch() {
    static std::vector<int16_t> scratch;
    return scratch;
}

} // namespace

CBufferQueueTrack::~CBufferQueueTrack() {
    // One detach clears the whole queue, so the loop stops at the first pending buffer.
    for (auto& p : pending)
        if (p.buffer) {
            // Detach the queue first: OpenAL refuses to delete queued buffers.
            alSourcei(source, AL_BUFFER, 0);
            break;
        }
    for (auto& p : pending)
        if (p.buffer) alDeleteBuffers(1, &p.buffer);
    pending.clear();
}

int CBufferQueueTrack::getStatus() {
    ALint state = sourceState();
    if (state != AL_INITIAL && state != AL_PAUSED && state != AL_STOPPED)
        return int(kStreamStatusPlaying);
    return pending.empty() ? 0 : int(kStreamStatusPending);
}

// The source reports offsets only within buffers still queued. Adding the completed bytes makes
// the offset run over the whole stream.
int32_t CBufferQueueTrack::getByteOffset() { return CTrack::getByteOffset() + bytesFinished; }

void queueTrackBuffer(CBufferQueueTrack& track, const StreamPacket& packet,
                      const WAVEFORMATEX& format) {
    PendingPacket rec{packet, 0};
    alGenBuffers(1, &rec.buffer);
    const void* upload = packet.data;
    uint32_t bytes = packet.data ? packet.bytes : 0;
    if (format.wFormatTag == kXboxAdpcmFormatTag) {
        auto& scratch = decodeScratch();
        // Example: a 360-byte packet sizes the scratch to 360 * 130 / 36 / 2 + 1 = 651 samples.
        scratch.resize(size_t(bytes) * 130 / 36 / 2 + 1);
        // A packet that ends in a partial block uploads only what the decoder wrote.
        bytes = uint32_t(decodeXboxAdpcm(static_cast<const uint8_t*>(packet.data), bytes,
                                         scratch.data(), format.nChannels));
        // alBufferData copies the samples, so the shared scratch is free again for the next
        // packet.
        upload = scratch.data();
    }
    alBufferData(rec.buffer, alFormatFor(format.nChannels, format.wBitsPerSample), upload,
                 ALsizei(bytes), ALsizei(format.nSamplesPerSec));
    alSourceQueueBuffers(track.source, 1, &rec.buffer);
    ALint state = track.sourceState();
    if (state == AL_INITIAL || state == AL_PAUSED || state == AL_STOPPED) track.play();
    // Starts at 0; serviceSoundStreams or Flush later writes the full count.
    if (packet.completedBytes) *packet.completedBytes = 0;
    track.pending.push_back(rec);
}

void serviceSoundStreams() {
    for (DirectSoundStream* s = g_streams.head(); s; s = static_cast<DirectSoundStream*>(s->next)) {
        if (s->pending.empty()) continue;
        ALint processed = 0;
        alGetSourcei(s->source, AL_BUFFERS_PROCESSED, &processed);
        // Example: with three packets pending and two processed, the first two are completed and
        // the third waits for a later frame.
        for (ALint i = 0; i < processed && !s->pending.empty(); ++i) {
            PendingPacket rec = s->pending.front();
            ALuint b = 0;
            // The unqueued buffer and the front record name the same packet because both were
            // queued in the same order.
            alSourceUnqueueBuffers(s->source, 1, &b);
            if (b) alDeleteBuffers(1, &b);
            s->bytesFinished += int32_t(rec.packet.bytes);
            if (rec.packet.completedBytes) *rec.packet.completedBytes = int32_t(rec.packet.bytes);
            s->pending.pop_front();
        }
    }
}

int32_t createSoundStream(const StreamDesc* desc, IDirectSoundStream** out) {
    auto* inst = new (std::nothrow) DirectSoundStream();
    if (inst) {
        inst->creationFlags = desc ? desc->flags : 0;
        alGenSources(1, &inst->source);
        alSourcei(inst->source, AL_SOURCE_RELATIVE, AL_TRUE);  // on the listener
        if (desc && desc->format) inst->format = *desc->format;
        g_streams.append(inst);
    }
    if (out) *out = inst;
    return 0;
}

DirectSoundStream* soundStreamOf(IDirectSoundStream* stream) {
    return static_cast<DirectSoundStream*>(stream);
}

DirectSoundStream::~DirectSoundStream() {
    stop(false);
    g_streams.remove(this);
    // Pending packets are dropped without completing them; the track frees their buffers.
}

int32_t DirectSoundStream::AddRef() { return ++refCount; }

int32_t DirectSoundStream::Release() {
    int32_t n = --refCount;
    if (n == 0) delete this;
    return n;
}

int32_t DirectSoundStream::GetInfo(void*) { return 0; }

int32_t DirectSoundStream::GetStatus(uint32_t* status) {
    if (status) *status = uint32_t(CBufferQueueTrack::getStatus());
    return 0;
}

int32_t DirectSoundStream::Process(const StreamPacket* packet, StreamProcessInfo* info) {
    if (packet) {
        queueTrackBuffer(*this, *packet, format);
    } else if (info) {
        // Example: 16-bit stereo at 48000 Hz is 192000 bytes a second, so 96000 played bytes
        // report 0.5 s. A zero rate reports 0.
        const double bytesPerSecond =
            double(format.wBitsPerSample) / 8.0 * format.nChannels * format.nSamplesPerSec;
        const double played = double(bytesFinished) + double(CTrack::getByteOffset());
        info->playedSeconds = bytesPerSecond > 0 ? float(played / bytesPerSecond) : 0.0f;
    }
    return 0;
}

int32_t DirectSoundStream::Discontinuity() { return 0; }

int32_t DirectSoundStream::Flush() {
    stop(false);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        if (b) alDeleteBuffers(1, &b);
    }
    // Pending packets are reported as fully played so none stays at 0, though bytesFinished does
    // not grow.
    for (auto& rec : pending)
        if (rec.packet.completedBytes) *rec.packet.completedBytes = int32_t(rec.packet.bytes);
    pending.clear();
    return 0;
}

int liveSoundStreamCount() { return g_streams.count(); }
