/*
 * Checks and reads the skeletal part of an .anm entry. checkAnmSkeleton runs on the raw entry,
 * where the offsets of the keys, the rest offsets and the depths (bytes 8, 12 and 16) count from
 * the entry start, and it returns the first rule that fails. markAnmSkeleton stores the verdict in
 * byte 62, and anmSkeletonUsable reads it back. The accessors expect a fixed-up clip whose offsets
 * count from their own field, so each one adds the field position.
 */
#include "anim/anim_skeleton.h"

#include "kot/system/bytes.h"

namespace {

constexpr size_t kBoneCountField = 0;
constexpr size_t kLengthField = 4;
constexpr size_t kKeysField = 8;
constexpr size_t kRestField = 12;
constexpr size_t kDepthField = 16;
constexpr size_t kMarkField = 62;
constexpr size_t kHeaderSize = 68;
constexpr uint8_t kMarkUsable = 1;

// Reads a little-endian int32, so a stored offset of 2^31 or more comes out negative and tableFits
// refuses it.
int32_t i32At(const uint8_t* p) { return int32_t(KOT::loadU32LE(p)); }

// A table of `bytes` at the file offset stored in the field: after the header, inside the entry.
bool tableFits(const uint8_t* clip, size_t size, size_t field, size_t bytes) {
    // The offset is signed, so a negative one fails the first test; bytes is at most 64 x 14 =
    // 896, so the sum cannot wrap.
    const int64_t at = i32At(clip + field);
    return at >= int64_t(kHeaderSize) && uint64_t(at) + bytes <= size;
}

// Walks the delta stream once: every record inside the entry, and a time step that passes the
// length before the entry ends. `end` gets the byte after that closing step.
bool streamEnds(const uint8_t* clip, size_t size, size_t at, int32_t length, size_t& end) {
    // Example with length 10: step 5 (time 5), then head 0x80 (rotation, long form, 4 x 2 = 8
    // slope bytes), then step 6 takes time to 11 > 10, so end is the byte after that step.
    int64_t time = 0;
    while (at < size) {
        time += clip[at];
        if (time > length) {
            end = at + 1;
            return true;
        }
        // The step byte was the last byte of the entry, so the record's head byte is missing.
        if (++at >= size) return false;
        const uint8_t head = clip[at++];
        const size_t values = (head & kAnmDeltaRotation) ? 4 : 3;
        const size_t bytes = values * ((head & kAnmDeltaShort) ? 1 : 2);
        // at < size here, so size - at cannot underflow, and comparing against it avoids adding to
        // at.
        if (bytes > size - at) return false;
        at += bytes;
    }
    return false;
}

// Spans are half-open: [4, 8) and [8, 12) do not overlap.
bool overlaps(size_t begin, size_t end, const AnmByteSpan* spans, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (begin < spans[i].end && spans[i].begin < end) return true;
    return false;
}

} // namespace

AnmSkeletonCheck checkAnmSkeleton(const uint8_t* clip, size_t size, const AnmByteSpan* written,
                                  size_t writtenCount) {
    // With no pointer or a short entry no field can be read, and this is reported as a placement
    // failure.
    if (!clip || size < kHeaderSize) return AnmSkeletonCheck::TablePlace;
    const int32_t bones = i32At(clip + kBoneCountField);
    // Zero bones is tested before the range so that it gets its own verdict.
    if (bones == 0) return AnmSkeletonCheck::NoBones;
    if (bones < 0 || bones > kAnmMaxBones) return AnmSkeletonCheck::BoneCount;
    const int32_t length = i32At(clip + kLengthField);
    if (length < 0 || length > kAnmMaxLength) return AnmSkeletonCheck::Length;
    const size_t n = size_t(bones);
    if (!tableFits(clip, size, kKeysField, n * kAnmInitialKeySize) ||
        !tableFits(clip, size, kRestField, n * kAnmRestOffsetSize) ||
        !tableFits(clip, size, kDepthField, n))
        return AnmSkeletonCheck::TablePlace;
    // Here the offset still counts from the entry start, and tableFits has already placed all n
    // depth bytes inside the entry.
    const uint8_t* depths = clip + i32At(clip + kDepthField);
    for (size_t i = 0; i < n; ++i) {
        const int d = int8_t(depths[i]);
        // The first bone must be at depth 0 and each later bone at most one level below the one
        // before; climbing back up by any amount passes. Example: 0,1,2,0,1 passes, while 0,2
        // fails at the second bone since 2 > 0 + 1.
        const int limit = i == 0 ? 0 : int8_t(depths[i - 1]) + 1;
        if (d < 0 || d > kAnmMaxDepth || d > limit) return AnmSkeletonCheck::Depths;
    }
    const size_t keys = size_t(i32At(clip + kKeysField));
    // The stream has no field of its own: it starts directly after the n 14-byte initial keys.
    const size_t stream = keys + n * kAnmInitialKeySize;
    size_t streamEnd = 0;
    if (!streamEnds(clip, size, stream, length, streamEnd)) return AnmSkeletonCheck::StreamCut;
    const size_t rest = size_t(i32At(clip + kRestField)), depth = size_t(i32At(clip + kDepthField));
    // The key span runs on to streamEnd, so the delta stream is covered as well.
    if (overlaps(keys, streamEnd, written, writtenCount) ||
        overlaps(rest, rest + n * kAnmRestOffsetSize, written, writtenCount) ||
        overlaps(depth, depth + n, written, writtenCount))
        return AnmSkeletonCheck::Overlap;
    return AnmSkeletonCheck::Ok;
}

const char* anmSkeletonCheckText(AnmSkeletonCheck check) {
    switch (check) {
    case AnmSkeletonCheck::Ok: return "usable";
    case AnmSkeletonCheck::NoBones: return "no bones";
    case AnmSkeletonCheck::BoneCount: return "bone count outside 0..64";
    case AnmSkeletonCheck::Length: return "length outside 0..32767";
    case AnmSkeletonCheck::TablePlace: return "keys, rest offsets or depths outside the entry";
    case AnmSkeletonCheck::Depths: return "depth table out of order";
    case AnmSkeletonCheck::StreamCut: return "delta stream does not end inside the entry";
    case AnmSkeletonCheck::Overlap: return "skeleton lies on the sound tables";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

void markAnmSkeleton(uint8_t* clip, bool usable) { clip[kMarkField] = usable ? kMarkUsable : 0; }
bool anmSkeletonUsable(const uint8_t* clip) { return clip && clip[kMarkField] == kMarkUsable; }

int32_t anmBoneCount(const uint8_t* clip) { return i32At(clip + kBoneCountField); }

const uint8_t* anmInitialKeys(const uint8_t* clip) {
    // After fix-up the stored offset counts from the field itself, so the field position is added,
    // unlike in the check above.
    return clip + kKeysField + i32At(clip + kKeysField);
}

const uint8_t* anmDeltaStream(const uint8_t* clip) {
    return anmInitialKeys(clip) + size_t(anmBoneCount(clip)) * kAnmInitialKeySize;
}

const uint8_t* anmRestOffsets(const uint8_t* clip) {
    return clip + kRestField + i32At(clip + kRestField);
}

const int8_t* anmDepths(const uint8_t* clip) {
    return reinterpret_cast<const int8_t*>(clip + kDepthField + i32At(clip + kDepthField));
}
