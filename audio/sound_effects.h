#pragma once
// Attached sound effects: sound-event clips played in 32 effect slots, each following a
// game object, the listener or a fixed point, advanced once per frame by updateSound; and
// the delayed starts of positional sounds.
#include "engine/math/vector.h"
#include "objects/membership.h"
#include "anim/anim_channels.h"

#include <cstddef>
#include <cstdint>

constexpr int kEffectSlotCount = 32;
constexpr int kDelayedStartCount = 32;
constexpr float kEffectNearDistance = 360.0f;
constexpr float kEffectFarDistance = 840.0f;

struct EffectSlot {
    EffectSlot();
    ~EffectSlot();

    AnimChannelStack stack;       // capacity 1; count 0 when the slot is free
    ObjectRef objectLink;         // the followed object, if any
    Vec3 position{0, 0, 0};       // where the sound events play
    int16_t serial = 0;           // 7 bits
    uint8_t atListener = 0;       // follows the camera
    uint8_t keepsPlayingWhilePaused = 0;
    uint8_t loop = 0;
    float volume = 1.0f;
    float nearDistance = kEffectNearDistance;
    float farDistance = kEffectFarDistance;
};

struct DelayedStart {
    const uint8_t* sample;
    Vec3 position;
    float pitchScale;
    float volume;
    int32_t fireFrame;  // 0: entry free
    int32_t queuedWhilePaused;
};

extern EffectSlot effectSlots[kEffectSlotCount];
extern DelayedStart delayedStarts[kDelayedStartCount];
// Shared by all slots, advanced per started effect, 0..127; never reset.
extern uint16_t effectSerialCounter;

// An `EffectHandle`: slot | ((serial | 0x80) << 8); -1 means no sound.
constexpr int32_t kEffectHandleBit = 0x8000;
bool isEffectHandle(int32_t handle);

// Starts a sound-event clip attached to an object (null: at the listener). Returns the
// handle, or -1 for a null clip, no free slot or a full group (two effects per group).
int32_t playEffectOnObject(const uint8_t* clip, GameObject* object, float volume);
// The same at a fixed position (copied).
int32_t playEffectAt(const uint8_t* clip, const Vec3* position, float volume);
// Sound events fired from now on use the volume; stale or foreign handles are ignored.
void setEffectVolume(int32_t handle, float volume);

// The effect side of stopSound and repeatSound (handles with the effect bit).
void stopEffect(int32_t handle);
void repeatEffect(int32_t handle);

// Queues a positional sound `delaySeconds` ahead; dropped when the table is full.
void queueDelayedStart(const uint8_t* sample, const Vec3* position, float pitchScale,
                       float volume, float delaySeconds);
// Called by updateSound each frame, after music ducking: plays the delayed starts that are due.
void fireDelayedStarts();
// Called by updateSound each frame, after the pause handling: advances every playing slot by
// one frame.
void advanceEffectSlots();
// Every effect following the object lets go of it and plays on where the object stood.
void detachEffectsFrom(const GameObject* object);
// From stopAllSounds: every slot ends and drops its object link; delayed starts cleared.
void endAllEffects();
void clearDelayedStarts();
// Memory is being given back: the delayed starts of samples in it are dropped and the slots
// playing a clip in it end.
void forgetEffectsIn(const uint8_t* begin, size_t bytes);
