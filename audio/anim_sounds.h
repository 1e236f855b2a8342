#pragma once
// Animation clips as sound cues: the binding of a clip's sample names to registered samples and
// the playing of its sound events (the clip format is anim/anim_clip.h).
#include "engine/math/vector.h"

#include <cstddef>
#include <cstdint>

// 128 gain and pitch steps, entry i = 1.0594631^(i - 64).
extern float semitoneTable[128];
void buildSemitoneTable();

// Resolves the sample names in the registry and normalises the sound events (after the whole
// lump is fixed up). Out-of-range event sound indexes become the first sample in versions 0
// and 1 (when there is one) and "none" otherwise. Entries shorter than the header are skipped.
void bindAnimationSounds(uint8_t* clip, size_t size);

// What a sound event with sound index -2 plays instead of a sample: one of the effect clips at
// random at the position (the game sets it: a footstep of the level's surface). Null: nothing.
extern void (*playRandomEffectAnim)(const Vec3& position, int32_t kind);

// Plays the sound events first .. last-1 of a clip at a position.
void fireAnimationSounds(const uint8_t* clip, int32_t first, int32_t last, const Vec3& position);
// Plays one event's sample (nothing when null) through playPositionalSound.
void playAnimationSound(const uint8_t* sample, const Vec3& position, const uint8_t* event,
                        int32_t group);

// Hands ".anm" entries of every lump fixed up from now on to fixUpAnimation and
// bindAnimationSounds.
void installAnimationClipHooks();
