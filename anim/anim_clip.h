#pragma once
// The animation clip format (".anm" entries): the header, the fix-up of its offsets and the
// readers of its length, group, sound names and sound events. The sound side (binding the
// names, playing the events) is audio/anim_sounds.h; the skeleton is anim_skeleton.h, its
// decoding anim_keyframes.h.
//
// Header (little-endian): bone count 0, length in frames 4, initial keys 8, rest offsets 12,
// depth table 16, four timed events {float seconds, int32 flags} at 20, sound-name table 52,
// sound-event table 56, sound group (uint8) 60, version (uint8) 61, sound end in frames 64.
// The fix-up makes each offset relative to its own field; 0 still means absent.
#include <cstddef>
#include <cstdint>

constexpr size_t kAnmHeaderSize = 68;
constexpr size_t kAnmSoundNameRowSize = 8;
constexpr size_t kAnmSoundEventSize = 28;
constexpr int32_t kAnmEventEnd = 0x7FFFFFFF;

// Sound-event fields (offsets in a 28-byte event row).
constexpr size_t kAnmEventTime = 0;       // int32 frames
constexpr size_t kAnmEventSound = 4;      // int16: name row, -1 none, -2 random effect
constexpr size_t kAnmEventRandomGroup = 8;
constexpr size_t kAnmEventPitch = 10;
constexpr size_t kAnmEventPitchSpread = 11;
constexpr size_t kAnmEventVolume = 12;
constexpr size_t kAnmEventVolumeSpread = 13;
constexpr size_t kAnmEventDelay = 14;

// Makes the offsets of a freshly loaded clip relative to their fields. The sound tables are
// checked against the entry first: each must lie whole inside the entry after the header,
// every name terminated, and no name, row or event table on top of another (binding writes
// into the rows and the events). A table that fails is removed (its offset becomes 0).
// False when the entry is shorter than the header (nothing is changed).
// The skeleton is checked too (anim_skeleton.h): one that fails is marked unusable (it poses
// nothing) and counted in anmSkeletonRefusals; its sound tables still work.
bool fixUpAnimation(uint8_t* clip, size_t size);
extern int32_t anmSkeletonRefusals;

// Header accessors of a fixed-up clip.
int32_t anmClipLength(const uint8_t* clip);
uint8_t anmClipGroup(const uint8_t* clip);
uint8_t anmClipVersion(const uint8_t* clip);
int32_t anmSoundEnd(const uint8_t* clip);
// Null when absent.
const uint8_t* anmSoundEvents(const uint8_t* clip);
const uint8_t* anmSoundNames(const uint8_t* clip);
int32_t anmSoundNameCount(const uint8_t* clip);
// Event i of a clip with an event table.
inline const uint8_t* anmEvent(const uint8_t* events, int32_t i) {
    return events + size_t(i) * kAnmSoundEventSize;
}
int32_t anmEventTime(const uint8_t* event);
// Row i of a sound-name table: the name's offset (relative to the row) and the sample handle.
inline const uint8_t* anmSoundNameRow(const uint8_t* names, int32_t i) {
    return names + size_t(i) * kAnmSoundNameRowSize;
}
