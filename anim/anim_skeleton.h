#pragma once
// The skeletal part of an animation clip (".anm"): per-bone initial keys, the delta stream of
// slope changes that follows them, rest offsets and the depth table.
//
// Initial keys: 14 bytes per bone, int16 position x, y, z (1/64 world unit) then int16
// rotation w, x, y, z (1/4096). Delta stream: records of a time step byte, a head byte (bit 7
// rotation, bit 6 short int8 form, bits 0-5 bone) and 3 (position) or 4 (rotation) slopes;
// a rotation moves by slope / 2^17 per frame, a position by slope / 2^9 world units. The
// stream ends with a time step that carries its time past the clip's length. Rest offsets:
// 8 bytes per bone, int16 x, y, z (1/64 world unit). Depths: one signed byte per bone,
// bones in depth-first order.
//
// The fix-up checks all of this against the entry once; a clip that fails keeps its sound
// cues but poses nothing (the skeleton mark stays clear).
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kAnmMaxBones = 64;
inline constexpr int32_t kAnmMaxLength = 32767;
inline constexpr int32_t kAnmMaxDepth = 62;
inline constexpr size_t kAnmInitialKeySize = 14;
inline constexpr size_t kAnmRestOffsetSize = 8;

// Head byte of a delta record.
inline constexpr uint8_t kAnmDeltaRotation = 0x80;
inline constexpr uint8_t kAnmDeltaShort = 0x40;
inline constexpr uint8_t kAnmDeltaBoneMask = 0x3F;

// Why a skeleton was refused (kAnmSkeletonOk when it was not).
enum class AnmSkeletonCheck {
    Ok,
    NoBones,        // a sound cue: nothing to pose, nothing reported
    BoneCount,      // above 64 or negative
    Length,         // outside 0..32767
    TablePlace,     // keys, rest offsets or depths not wholly inside the entry
    Depths,         // first not 0, outside 0..62, or a jump of more than one level
    StreamCut,      // a record or the closing step past the entry's end
    Overlap,        // keys, stream, rest offsets or depths on bytes the fix-up rewrites
};

// Bytes [begin, end) of an entry; empty when begin == end.
struct AnmByteSpan {
    size_t begin, end;
};

// Checks the skeletal part of a clip whose offsets are still counted from the entry start.
// None of it may lie on the `written` spans (the sound tables the fix-up and the binding
// rewrite after this check).
AnmSkeletonCheck checkAnmSkeleton(const uint8_t* clip, size_t size,
                                  const AnmByteSpan* written = nullptr, size_t writtenCount = 0);
const char* anmSkeletonCheckText(AnmSkeletonCheck check);

// Writes the skeleton mark of a fixed-up clip (byte 62, which the file does not use).
void markAnmSkeleton(uint8_t* clip, bool usable);
// True for a fixed-up clip whose skeleton passed the check.
bool anmSkeletonUsable(const uint8_t* clip);

// Accessors of a fixed-up clip (offsets relative to their fields).
int32_t anmBoneCount(const uint8_t* clip);
const uint8_t* anmInitialKeys(const uint8_t* clip);
// The first byte of the delta stream, directly after the last initial key.
const uint8_t* anmDeltaStream(const uint8_t* clip);
const uint8_t* anmRestOffsets(const uint8_t* clip);
const int8_t* anmDepths(const uint8_t* clip);
