/*
 * Plays registry samples on a fixed pool of voices, each an OpenAL source, either 2D on the
 * listener or at a world point with OpenAL's clamped linear distance fall-off. Play calls return
 * the voice index as the handle; stopSound and repeatSound pass handles carrying the effect bit to
 * the effect slots instead. updateSound, once per frame, advances a clock read from a silent
 * looping buffer, services streams and delayed starts, re-places the listener, pauses and resumes
 * voices with the game, and advances the effect slots. initSoundSystem must run first so the
 * voices have buffers, and shutdownSoundSystem undoes it in reverse.
 */
#include "audio/sound_system.h"

#include "audio/ambient_schedule.h"
#include "audio/direct_sound.h"
#include "audio/openal_context.h"
#include "audio/sound_effects.h"
#include "audio/sound_hooks.h"
#include "audio/sound_options.h"
#include "audio/sound_registry.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "render/view.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "play/play_state.h"
#include "play/pause.h"
#include "audio/anim_sounds.h"
#include "kot/system/bytes.h"
#include "kot/system/address_range.h"

#include <cmath>
#include <cstring>
#include <vector>

// One row per voice; `sample` is the item the voice plays, matched by forgetSoundsIn against
// memory being given back.
SoundVoice soundVoices[kSoundVoiceCount];
// Byte position of the clock buffer, extended past its 16 KiB loop by adding 0x4000 at each wrap
// seen in updateSound.
uint32_t soundClock = 0;
// Counts updateSound calls; voice streams are updated on every fourth.
int32_t soundFrame = 0;
uint8_t soundPaused = 0;
// When in range, playPositionalSound takes this slot's distances, pause flag and serial, and
// scales by currentEffectVolume.
int32_t currentEffectSlot = -1;
float currentEffectVolume = 1.0f;
// Filled with 1.0 once, then set from the tweak values every 16th frame.
float groupVolumes[kGroupVolumeCount];

namespace {

constexpr uint32_t kVoiceRate = 48000;
// Equals 0x4000, the span the 0x3FFF masks in updateSound rely on.
constexpr uint32_t kClockBytes = 16384;
constexpr uint32_t kClockFrequency = 3000;

IDirectSoundBuffer* g_clock = nullptr;
int32_t g_lastVoice = -1;
bool g_groupVolumesFilled = false;

void fillGroupVolumes() {
    // Called from both initSoundSystem and updateGroupVolumes, so the table is full whichever runs
    // first.
    if (g_groupVolumesFilled) return;
    for (float& v : groupVolumes) v = 1.0f;
    g_groupVolumesFilled = true;
}

// Truncates toward zero into [lo, hi]; NaN gives lo.
int32_t truncClamp(double x, int32_t lo, int32_t hi) {
    // The negated test also sends NaN here, and -inf (the log of a zero volume) too; -3.7 gives
    // -3.
    if (!(x >= lo)) return lo;
    if (x > hi) return hi;
    return int32_t(x);
}

// May be null when the buffer could not be made; callers check.
DirectSoundBuffer* voiceBuffer(int v) { return soundBufferOf(soundVoices[v].buffer); }

// A stereo sample mixed down to one channel, each frame the average of its two (rounded toward
// zero; 8-bit samples are unsigned).
std::vector<uint8_t> monoMixOf(const uint8_t* data, uint32_t bytes, uint16_t bits) {
    std::vector<uint8_t> mono;
    if (bits == 8) {
        mono.resize(bytes / 2);
        for (size_t f = 0; f < mono.size(); ++f)
            mono[f] = uint8_t((unsigned(data[2 * f]) + data[2 * f + 1]) / 2);
    } else {
        // Only whole 4-byte frames are kept: 10 input bytes give 2 frames, 4 output bytes.
        mono.resize(bytes / 4 * 2);
        for (size_t f = 0; f < mono.size() / 2; ++f) {
            const int a = int16_t(KOT::loadU16LE(data + 4 * f));
            const int b = int16_t(KOT::loadU16LE(data + 4 * f + 2));
            KOT::storeU16LE(mono.data() + 2 * f, uint16_t(int16_t((a + b) / 2)));
        }
    }
    return mono;
}

// Loads a registered sample into a voice with its own sample size, and its own channels unless
// `mono` asks for one (OpenAL places only mono sources); the voice keeps its declared 48000 Hz
// so the pitch rule sets the playback rate.
void uploadSample(DirectSoundBuffer* voice, int32_t index, bool mono) {
    const bool stereo = soundRegistry.channels[index] != 1;
    WAVEFORMATEX f;
    // Positional voices are always uploaded mono.
    f.nChannels = stereo && !mono ? 2 : 1;
    f.wBitsPerSample = soundRegistry.bits[index] == 8 ? 8 : 16;
    f.nSamplesPerSec = kVoiceRate;
    // Stereo 16-bit gives a block of 4 bytes and 192000 bytes per second.
    f.nBlockAlign = uint16_t(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = kVoiceRate * f.nBlockAlign;
    voice->setFormat(f);
    const uint8_t* data = soundRegistry.data[index];
    const uint32_t bytes = uint32_t(soundRegistry.length[index]);
    if (stereo && mono) {
        const std::vector<uint8_t> mix = monoMixOf(data, bytes, f.wBitsPerSample);
        voice->setBufferData(mix.data(), uint32_t(mix.size()));
    } else {
        voice->setBufferData(data, bytes);
    }
}

// The OpenAL listener on the camera: its eye, its right axis and its up (against camera y).
void placeListener() {
    const Matrix43& m = cameraMatrix;
    const float right[3] = {m.m[0][0], m.m[1][0], m.m[2][0]};
    const float up[3] = {-m.m[0][1], -m.m[1][1], -m.m[2][1]};  // camera y runs down the screen
    // OpenAL's right is at x up, so at = up x right keeps the camera's right axis on the right
    // ear whatever the handedness of the camera frame.
    const float orientation[6] = {up[1] * right[2] - up[2] * right[1],
                                  up[2] * right[0] - up[0] * right[2],
                                  up[0] * right[1] - up[1] * right[0],
                                  up[0], up[1], up[2]};
    alListener3f(AL_POSITION, cameraEye.x, cameraEye.y, cameraEye.z);
    alListenerfv(AL_ORIENTATION, orientation);
}

// Where a voice is heard. A 2D voice sits on the listener. A positional one stands at its
// point in the world, heard from the listener (the camera, placed by placeListener): OpenAL's
// clamped linear distance model gives it full volume up to the near distance and none from
// the far distance on, the start rule's level, and pans it between the ears.
struct VoicePlace {
    const Vec3* at = nullptr;  // null: 2D
    float nearDistance = kEffectNearDistance;
    float farDistance = kEffectFarDistance;
};

void placeVoice(ALuint source, const VoicePlace& place) {
    if (!place.at) {
        // Relative at the origin, the voice stays on the listener however the camera moves.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        return;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(source, AL_POSITION, place.at->x, place.at->y, place.at->z);
    // With rolloff 1 the clamped linear model gives 1 - (d - near) / (far - near): at near 360,
    // far 840, a point 600 away plays at 0.5, matching spatialGains.
    alSourcef(source, AL_REFERENCE_DISTANCE, place.nearDistance);
    alSourcef(source, AL_MAX_DISTANCE, place.farDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
}

void startVoice(int v, int32_t index, float linearVolume, float pitchScale, bool loop,
                const VoicePlace& place = {}) {
    DirectSoundBuffer* voice = voiceBuffer(v);
    uploadSample(voice, index, place.at != nullptr);
    placeVoice(voice->source, place);
    voice->setVolume(millibelsOf(linearVolume));
    // The rate and scale become a pitch and then a frequency: rate 24000 at scale 1 gives pitch
    // -4096 and 24000 Hz.
    voice->setFrequency(frequencyOfPitch(pitchOf(soundRegistry.rate[index], pitchScale)));
    // -1 loops without end, as the clock buffer also uses; 0 plays once.
    voice->loopCount = loop ? -1 : 0;
    voice->play();
    g_lastVoice = v;
}

void stopVoice(int v) {
    if (DirectSoundBuffer* b = voiceBuffer(v)) alSourceStop(b->source);
}

} // namespace

int32_t millibelsOf(float linear) {
    // 600 millibels per halving: 1.0 gives 0, 0.5 gives -600, zero gives -10000, and anything
    // above 1.0 is held at 0.
    return truncClamp(600.0 * std::log2(double(linear)), -10000, 0);
}

int32_t pitchOf(int32_t rate, float pitchScale) {
    // 4096 units per octave against 48000 Hz: 96000 at scale 1 gives 4096; the cap of 8191 sits
    // just short of two octaves up.
    return truncClamp(4096.0 * std::log2(double(rate) * double(pitchScale) / 48000.0), -32767,
                      8191);
}

uint32_t frequencyOfPitch(int32_t p) {
    if (p == 0) return kVoiceRate;
    const double base = p < 0 ? 0.5 : 2.0;
    // For negative p, halving by |p| equals doubling by p: -4096 gives 24000; the result is
    // truncated.
    return uint32_t(double(kVoiceRate) * std::pow(base, double(p < 0 ? -p : p) / 4096.0));
}

void initSoundSystem() {
    fillGroupVolumes();
    buildSemitoneTable();
    installSoundHooks();
    installAnimationClipHooks();
    DirectSound* device = createDirectSound();
    // Set before any voice plays, so every source uses the fall-off placeVoice configures.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    placeListener();
    WAVEFORMATEX mono16;
    BufferDesc desc;
    desc.flags = kDsCtrlVolume | kDsCtrlFrequency;
    desc.format = &mono16;
    for (SoundVoice& v : soundVoices) {
        // Each row starts with no slot (-1) before its buffer is made; a failed creation leaves
        // the buffer null.
        v = SoundVoice{nullptr, 0, -1, 0, nullptr};
        createSoundBuffer(device, &desc, &v.buffer);
    }
    createSoundBuffer(device, &desc, &g_clock);
    // The clock is a silent (-10000 mB) buffer looping forever; only its play offset is read, by
    // updateSound.
    if (DirectSoundBuffer* clock = soundBufferOf(g_clock)) {
        // Static, so the bytes stay valid for the program's lifetime.
        static const uint8_t silence[kClockBytes] = {};
        clock->setFormat(mono16);
        clock->setBufferData(silence, kClockBytes);
        clock->setVolume(-10000);
        clock->setFrequency(kClockFrequency);
        clock->loopCount = -1;
        clock->play();
    }
    initVoiceStreamChannels();
}

void shutdownSoundSystem() {
    // Voices are stopped and effects ended before their buffers are destroyed; the registry is
    // emptied afterwards anyway.
    stopAllSounds(-128);
    for (SoundVoice& v : soundVoices) {
        destroySoundBuffer(v.buffer);
        v = SoundVoice{nullptr, 0, -1, 0, nullptr};
    }
    shutdownVoiceStreamChannels();
    resetVoiceBanks();
    parseAmbientSchedule(nullptr, 0);
    destroySoundBuffer(g_clock);
    g_clock = nullptr;
    destroyDirectSound();
    closeOpenALDevice();
    clearSoundRegistry();
    soundClock = 0;
    soundFrame = 0;
    soundPaused = 0;
    g_lastVoice = -1;
}

int32_t findFreeVoice() {
    for (int v = 0; v < kSoundVoiceCount; ++v) {
        DirectSoundBuffer* b = voiceBuffer(v);
        // A voice that could not be made, or has no source without a device, never plays.
        if (!b || b->source == 0) continue;
        const ALint state = b->sourceState();
        // Paused voices count as free, so a sound started during a game pause may take a voice
        // updateSound paused.
        if (state == AL_INITIAL || state == AL_PAUSED || state == AL_STOPPED) return v;
    }
    return -1;
}

int32_t playSound2D(const uint8_t* sample, float pitchScale, float volume) {
    // A nonzero soundHoldFrames refuses every start.
    if (!sample || soundHoldFrames != 0) return -1;
    const int32_t index = soundSampleIndex(sample);
    if (index < 0) return -1;
    const float v = volume * effectsVolume;
    // Refuses NaN as well as quiet sounds: volume 0.5 with effectsVolume 0.01 gives 0.005 and no
    // sound.
    if (!(v >= 0.01f)) return -1;
    const int voice = findFreeVoice();
    if (voice < 0) return -1;
    // Only the burning-loop sample loops.
    startVoice(voice, index, v, pitchScale, index == burningLoopIndex);
    soundVoices[voice].flags = kVoiceStarted;
    soundVoices[voice].effectSlot = -1;
    soundVoices[voice].sample = sample;
    return voice;
}

int32_t playPositionalSound(const uint8_t* sample, const Vec3* position, float pitchScale,
                            float volume, float delaySeconds) {
    if (!sample || soundHoldFrames != 0) return -1;
    // A delayed sound gets no handle: the caller sees -1 even though it was queued.
    if (delaySeconds > 0) {
        queueDelayedStart(sample, position, pitchScale, volume, delaySeconds);
        return -1;
    }
    const int32_t index = soundSampleIndex(sample);
    if (index < 0 || !position) return -1;
    const float v = effectsVolume * volume * currentEffectVolume;
    const EffectSlot* slot = (currentEffectSlot >= 0 && currentEffectSlot < kEffectSlotCount)
                                 ? &effectSlots[currentEffectSlot]
                                 : nullptr;
    float left = 0, right = 0;
    spatialGains(position, slot ? slot->nearDistance : kEffectNearDistance,
                 slot ? slot->farDistance : kEffectFarDistance, &left, &right);
    // spatialGains only decides whether the sound is heard at all; OpenAL does the actual
    // attenuation and panning.
    if (!(left * v > 0) && !(right * v > 0)) return -1;
    if (soundRegistry.length[index] <= 0) return -1;
    const int voice = findFreeVoice();
    if (voice < 0) return -1;
    // Re-placed so OpenAL measures distance from the same camera spatialGains used.
    placeListener();
    VoicePlace place;
    place.at = position;
    if (slot) place.nearDistance = slot->nearDistance, place.farDistance = slot->farDistance;
    startVoice(voice, index, v, pitchScale, false, place);
    SoundVoice& row = soundVoices[voice];
    row.flags = kVoiceStarted;
    if (slot && slot->keepsPlayingWhilePaused) row.flags |= kVoiceKeepsPlayingWhilePaused;
    // Records which slot and serial started the voice; with no slot the serial is 0.
    row.effectSlot = int16_t(slot ? currentEffectSlot : -1);
    row.effectSerial = slot ? slot->serial : 0;
    row.sample = sample;
    return voice;
}

int32_t playSoundAt(const uint8_t* sample, const Vec3* position, int32_t pitchScale) {
    // The integer pitch scale becomes a float; the result is always 0 whatever the play call did.
    playPositionalSound(sample, position, float(pitchScale), 1.0f, 0);
    return 0;
}

void spatialGains(const Vec3* position, float nearDistance, float farDistance, float* left,
                  float* right) {
    const Vec3 d{position->x - cameraEye.x, position->y - cameraEye.y,
                 position->z - cameraEye.z};
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float level;
    // With the default distances, 600 away gives 1 - (600 - 360) / 480 = 0.5.
    if (dist <= 360.0f)
        level = 1.0f;
    else if (farDistance > nearDistance)
        level = std::fmax(0.0f, 1.0f - (dist - nearDistance) / (farDistance - nearDistance));
    else
        level = 0.0f;  // no fall-off range: only the inner circle is heard
    // Projects the offset onto the camera's right axis, the same columns placeListener uses.
    const float rightAxis =
        d.x * cameraMatrix.m[0][0] + d.y * cameraMatrix.m[1][0] + d.z * cameraMatrix.m[2][0];
    // Pan as a fraction of the far distance: 420 to the right with far 840 gives c = 0.5, so left
    // is 0.5 and right 1.5 times the level; gains run from 0 to 2.
    float c = farDistance != 0 ? rightAxis / farDistance : 0.0f;
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    // Either output may be null.
    if (left) *left = (1 - c) * level;
    if (right) *right = (1 + c) * level;
}

void stopSound(int32_t handle) {
    if (handle == -1) return;
    if (isEffectHandle(handle)) {
        stopEffect(handle);
    } else if (handle >= 0 && handle < kSoundVoiceCount) {
        stopVoice(handle);
    }
}

void repeatSound(int32_t handle) {
    if (handle == -1) return;
    if (isEffectHandle(handle)) {
        repeatEffect(handle);
    } else if (handle >= 0 && handle < kSoundVoiceCount) {
        // Only marks the voice; nothing is restarted here.
        soundVoices[handle].flags |= kVoiceLoopMark;
    }
}

void stopAllSounds(int32_t level) {
    // Cleared first, so no queued start fires after the stop.
    clearDelayedStarts();
    // Reset, so if the game is still paused the next update pauses the playing voices again.
    soundPaused = 0;
    for (int v = 0; v < kSoundVoiceCount; ++v) {
        soundVoices[v].flags = 0;
        soundVoices[v].effectSlot = -1;
        soundVoices[v].effectSerial = 0;
        soundVoices[v].sample = nullptr;
        stopVoice(v);
    }
    // Keeps the leading rows whose level mark is above `level`, then the effects end on the
    // trimmed registry.
    trimSoundRegistry(level);
    endAllEffects();
    // Ends the three stream channels.
    for (int32_t channel = 0; channel < 3; ++channel) queueStreamEnd(channel);
}

void forgetSoundsIn(const uint8_t* begin, size_t bytes) {
    const KOT::AddressRange range(begin, bytes);
    for (int v = 0; v < kSoundVoiceCount; ++v) {
        // Voices whose sample lies in the memory being given back are stopped and cleared first,
        // then the effect slots, then the registry rows, which renumber the survivors.
        if (!range.contains(soundVoices[v].sample)) continue;
        stopVoice(v);
        soundVoices[v].flags = 0;
        soundVoices[v].effectSlot = -1;
        soundVoices[v].effectSerial = 0;
        soundVoices[v].sample = nullptr;
    }
    forgetEffectsIn(begin, bytes);
    forgetSoundSamplesIn(begin, bytes);
}

void updateSound() {
    if (DirectSoundBuffer* clock = soundBufferOf(g_clock)) {
        const uint32_t offset = uint32_t(clock->getByteOffset()) & 0x3FFF;
        // A smaller offset means the buffer wrapped: soundClock 0x7F00 with offset 0x100 becomes
        // 0xBF00, then 0x8100. More than one wrap between calls is not seen.
        if (offset < (soundClock & 0x3FFF)) soundClock += 0x4000;
        soundClock = (soundClock & ~0x3FFFu) | offset;
    }
    serviceSoundStreams();
    updateMusicDucking();
    fireDelayedStarts();
    placeListener();

    const bool paused = isGamePaused() != 0;
    // soundPaused makes each branch run once per pause edge.
    if (paused && !soundPaused) {
        for (int v = 0; v < kSoundVoiceCount; ++v) {
            DirectSoundBuffer* b = voiceBuffer(v);
            // Voices flagged to keep playing while paused are skipped.
            if (!b || (soundVoices[v].flags & kVoiceKeepsPlayingWhilePaused)) continue;
            if (b->sourceState() == AL_PLAYING) {
                b->stop(true);
                soundVoices[v].flags |= kVoicePausedByUpdate;
            }
        }
        soundPaused = 1;
    } else if (!paused && soundPaused) {
        for (int v = 0; v < kSoundVoiceCount; ++v) {
            DirectSoundBuffer* b = voiceBuffer(v);
            if (!b) continue;
            // Resumes every paused voice, whether or not this update paused it.
            if (b->sourceState() == AL_PAUSED) {
                b->play();
                soundVoices[v].flags &= uint16_t(~kVoicePausedByUpdate);
            }
        }
        soundPaused = 0;
    }

    // soundFrame rises after this test, so the first update services the streams.
    if (soundFrame % 4 == 0) updateVoiceStreams();
    advanceEffectSlots();
    fireAmbientSounds();
    ++soundFrame;
    updateStreamChannelLevels();
}

void updateGroupVolumes() {
    fillGroupVolumes();
    if (frameCounter % 16 != 0) return;
    // Tweak values are percentages: 75 gives 0.75, applied only on every 16th frameCounter.
    for (int i = 0; i < kGroupVolumeCount; ++i) groupVolumes[i] = groupVolumeTweaks[i] * 0.01f;
}
