#pragma once
// The game's sound layer for effect sounds: 48 voices playing registered samples, without
// position (playSound2D) or at a point in the world heard from the camera, fading with the
// distance and panned to its side (playPositionalSound), the sound clock, pause handling and
// the per-frame update. Main thread only.
#include "engine/math/vector.h"

#include <cstddef>
#include <cstdint>

class IDirectSoundBuffer;

constexpr int kSoundVoiceCount = 48;
constexpr int kGroupVolumeCount = 300;

// Voice row flags.
constexpr uint16_t kVoiceLoopMark = 0x1;
constexpr uint16_t kVoicePausedByUpdate = 0x2;
constexpr uint16_t kVoiceStarted = 0x4;
constexpr uint16_t kVoiceKeepsPlayingWhilePaused = 0x8;

struct SoundVoice {
    IDirectSoundBuffer* buffer;  // null when it could not be created
    uint16_t flags;
    int16_t effectSlot;    // -1 outside an effect slot
    int16_t effectSerial;
    const uint8_t* sample; // the WaveItem last started on it (null when cleared)
};

extern SoundVoice soundVoices[kSoundVoiceCount];
// Bytes played by the clock buffer: 6000 per second.
extern uint32_t soundClock;
extern int32_t soundFrame;
extern uint8_t soundPaused;
// The effect slot being advanced (-1 outside) and its volume (1.0 outside).
extern int32_t currentEffectSlot;
extern float currentEffectVolume;
extern float groupVolumes[kGroupVolumeCount];

// Start-up: the device (which opens OpenAL), the 48 voices, the clock buffer and the voice
// stream channels.
void initSoundSystem();
// Teardown (tests and program exit): stops and frees what initSoundSystem made.
void shutdownSoundSystem();

// Voice index 0..47, or -1 when nothing started.
int32_t playSound2D(const uint8_t* sample, float pitchScale, float volume);
// With a positive delay the start is deferred and -1 returned.
int32_t playPositionalSound(const uint8_t* sample, const Vec3* position, float pitchScale,
                            float volume, float delaySeconds);
// playPositionalSound with volume 1 and no delay; always 0.
int32_t playSoundAt(const uint8_t* sample, const Vec3* position, int32_t pitchScale);
void spatialGains(const Vec3* position, float nearDistance, float farDistance, float* left,
                  float* right);
int32_t findFreeVoice();
// -1 does nothing; a voice index stops the voice; an effect handle ends its effect.
void stopSound(int32_t handle);
// -1 does nothing; an effect handle makes the effect repeat; a voice index sets its mark.
void repeatSound(int32_t handle);
// Stops everything and keeps the registry rows whose level mark is above `level`.
void stopAllSounds(int32_t level);
// Memory is being given back (the block heap's hook): the samples registered in it leave the
// registry; first every voice started from a sample in it stops, and the delayed starts of
// such samples and the effect slots playing a clip in it end.
void forgetSoundsIn(const uint8_t* begin, size_t bytes);
void updateSound();
void updateGroupVolumes();

// Conversions of the sound layer (truncating toward zero, clamped).
int32_t millibelsOf(float linear);
int32_t pitchOf(int32_t rate, float pitchScale);
uint32_t frequencyOfPitch(int32_t pitch);
