/*
 * Runs sound effects driven by animation. Each slot in a fixed table holds an animation stack
 * whose clip's sound events start voices as it advances, plus a volume, a position source and a
 * serial. Starting an effect picks a slot, pushes the clip and returns a handle that packs the
 * slot, the serial and a marker bit. Later calls act on a handle only while its serial still
 * matches. advanceEffectSlots runs each frame: it ends or wraps each effect and advances it,
 * publishing the slot's volume and index for the voices it starts. A second table fires positional
 * sounds at a target sound frame.
 */
#include "audio/sound_effects.h"

#include "audio/sound_system.h"
#include "render/view.h"
#include "play/pause.h"
#include "objects/game_object.h"
#include "anim/anim_clip.h"
#include "kot/system/address_range.h"

#include <cmath>

EffectSlot effectSlots[kEffectSlotCount];
DelayedStart delayedStarts[kDelayedStartCount];
uint16_t effectSerialCounter = 0;

EffectSlot::EffectSlot() : stack(1) {}

EffectSlot::~EffectSlot() {
    objectLink.clear();
    releaseAnimChannels(stack);
}

bool isEffectHandle(int32_t handle) {
    return handle != -1 && (handle & kEffectHandleBit) && (uint32_t(handle) >> 16) == 0;
}

namespace {

// The slot a handle names while its serial still matches; null for stale or bad handles.
EffectSlot* liveSlotOf(int32_t handle) {
    if (!isEffectHandle(handle)) return nullptr;
    // From 0x8305 this reads slot 5 and serial 3.
    const int slot = handle & 0xFF;
    if (slot >= kEffectSlotCount) return nullptr;
    EffectSlot& s = effectSlots[slot];
    return s.serial == ((handle >> 8) & 0x7F) ? &s : nullptr;
}

// Example: with two slots already playing group 3 clips, another group 3 clip gets -1 even when
// free slots exist; group 0 is never limited.
int findSlotFor(const uint8_t* clip) {
    const uint8_t group = anmClipGroup(clip);
    int free = -1;
    int sameGroup = 0;
    for (int i = 0; i < kEffectSlotCount; ++i) {
        EffectSlot& s = effectSlots[i];
        if (s.stack.count == 0) {
            free = i;  // the last free slot wins
            continue;
        }
        if (anmClipGroup(s.stack.channels[0].clip) == group && ++sameGroup >= 2 && group != 0)
            return -1;
    }
    return free;
}

// The slot for a new effect of the clip with the clip pushed on it; -1 when there is none.
int slotWithClip(const uint8_t* clip) {
    if (!clip) return -1;
    const int i = findSlotFor(clip);
    if (i >= 0) pushAnimation(effectSlots[i].stack, clip, 0, 0, 0);
    return i;
}

int32_t startEffect(int i, float volume) {
    EffectSlot& s = effectSlots[i];
    // An effect started while the game is paused keeps advancing while sound is paused; others
    // halt then.
    s.keepsPlayingWhilePaused = isGamePaused() ? 1 : 0;
    s.loop = 0;
    s.volume = volume;
    s.nearDistance = kEffectNearDistance;
    s.farDistance = kEffectFarDistance;
    s.serial = int16_t(effectSerialCounter);
    // The serial wraps at 128 so it fits the handle's 7 bits.
    effectSerialCounter = uint16_t((effectSerialCounter + 1) % 128);
    // Example: slot 5 with serial 3 gives 5 | (0x83 << 8) = 0x8305.
    return i | ((s.serial | 0x80) << 8);
}

} // namespace

int32_t playEffectOnObject(const uint8_t* clip, GameObject* object, float volume) {
    const int i = slotWithClip(clip);
    if (i < 0) return -1;
    EffectSlot& s = effectSlots[i];
    if (object) {
        s.objectLink.set(object);
        s.position = object->position;
        s.atListener = 0;
    } else {
        s.atListener = 1;
    }
    return startEffect(i, volume);
}

int32_t playEffectAt(const uint8_t* clip, const Vec3* position, float volume) {
    const int i = slotWithClip(clip);
    if (i < 0) return -1;
    EffectSlot& s = effectSlots[i];
    s.objectLink.clear();
    // A null position keeps the slot's last position.
    if (position) s.position = *position;
    s.atListener = 0;
    return startEffect(i, volume);
}

void setEffectVolume(int32_t handle, float volume) {
    if (EffectSlot* s = liveSlotOf(handle)) s->volume = volume;
}

void stopEffect(int32_t handle) {
    // A stale but well-formed handle still reaches the voice loop.
    if (!isEffectHandle(handle) || (handle & 0xFF) >= kEffectSlotCount) return;
    if (EffectSlot* s = liveSlotOf(handle)) s->stack.count = 0;
    // The voices the effect started stop even when the slot has moved on.
    const int16_t slot = int16_t(handle & 0xFF);
    const int16_t serial = int16_t((handle >> 8) & 0x7F);
    for (int v = 0; v < kSoundVoiceCount; ++v) {
        SoundVoice& voice = soundVoices[v];
        if ((voice.flags & kVoiceStarted) && voice.effectSlot == slot &&
            voice.effectSerial == serial)
            stopSound(v);
    }
}

void repeatEffect(int32_t handle) {
    EffectSlot* s = liveSlotOf(handle);
    if (!s || s->stack.count == 0) return;
    s->loop = 1;
    AnimChannel& ch = s->stack.channels[0];
    ch.flags |= kAnimLoop;
    ch.inWeight = 1;
    ch.inRate = 0;
    ch.outWeight = 1;
    ch.outRate = 0;
}

void queueDelayedStart(const uint8_t* sample, const Vec3* position, float pitchScale,
                       float volume, float delaySeconds) {
    for (DelayedStart& d : delayedStarts) {
        // When every entry is busy, the request is dropped.
        if (d.fireFrame != 0) continue;
        // Example: 0.5 s queued at sound frame 100 fires at frame 130. NaN or huge delays are
        // capped at 1e9 frames.
        double frames = std::trunc(double(delaySeconds) * 60.0);
        if (!(frames < 1e9)) frames = 1e9;
        int32_t fire = int32_t(int64_t(soundFrame) + int64_t(frames));
        d = {sample, position ? *position : Vec3{0, 0, 0}, pitchScale, volume,
             fire != 0 ? fire : 1,  // 0 marks a free entry
             soundPaused};
        return;
    }
}

void fireDelayedStarts() {
    for (DelayedStart& d : delayedStarts) {
        if (soundPaused && !d.queuedWhilePaused) continue;
        if (d.fireFrame == 0 || d.fireFrame > soundFrame) continue;
        DelayedStart due = d;
        // The entry is freed before playing, so it is available again during playPositionalSound.
        d.fireFrame = 0;
        playPositionalSound(due.sample, &due.position, due.pitchScale, due.volume, 0);
    }
}

void advanceEffectSlots() {
    for (int i = 0; i < kEffectSlotCount; ++i) {
        EffectSlot& s = effectSlots[i];
        if (s.stack.count != 1) continue;
        AnimChannel& ch = s.stack.channels[0];
        if (!s.loop) {
            const uint8_t* events = anmSoundEvents(ch.clip);
            // A one-shot effect ends once its clip has no sound events or its cursor reaches the
            // end marker.
            if (!events || anmEventTime(anmEvent(events, ch.soundCursor)) == kAnmEventEnd) {
                s.stack.count = 0;
                continue;
            }
        } else if (ch.time > float(anmClipLength(ch.clip))) {
            ch.time = 0;
        }
        // Ending and wrapping still happen while paused; only the advance is skipped.
        if (soundPaused && !s.keepsPlayingWhilePaused) continue;
        if (GameObject* object = s.objectLink.get()) s.position = object->position;
        // Set after the object copy, so the camera eye wins when both apply.
        if (s.atListener) s.position = cameraEye;
        currentEffectVolume = s.volume;
        currentEffectSlot = i;
        advanceAnimations(s.stack, 1.0f, s.position);
    }
    currentEffectSlot = -1;
    currentEffectVolume = 1.0f;
}

// Only drops the links; the effects play on at their last copied position.
void detachEffectsFrom(const GameObject* object) {
    if (!object) return;
    for (EffectSlot& s : effectSlots)
        if (s.objectLink.get() == object) s.objectLink.clear();
}

void endAllEffects() {
    for (EffectSlot& s : effectSlots) {
        s.objectLink.clear();
        s.stack.count = 0;
    }
}

void clearDelayedStarts() {
    for (DelayedStart& d : delayedStarts) d = DelayedStart{};
}

// Frees every delayed start and effect whose sample or clip pointer lies in the byte range, so
// none keeps a pointer into it.
void forgetEffectsIn(const uint8_t* begin, size_t bytes) {
    const KOT::AddressRange range(begin, bytes);
    for (DelayedStart& d : delayedStarts)
        if (d.fireFrame != 0 && range.contains(d.sample)) d = DelayedStart{};
    for (EffectSlot& s : effectSlots)
        if (s.stack.count != 0 && range.contains(s.stack.channels[0].clip)) {
            s.objectLink.clear();
            s.stack.count = 0;
        }
}
