#pragma once
// ".anm" fixtures: the clip header, the skeleton (initial keys, the delta stream encoded from
// per-bone piecewise-linear tracks, rest offsets, depths), the sound-name and sound-event
// tables and the names. Offsets are written as the file holds them (from the entry start).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct AnmSoundEventDesc {
    int32_t time = 0;  // frames
    int16_t sound = 0;  // name row; -1 none; -2 random effect
    uint8_t randomGroup = 0;
    int8_t pitch = 0;
    int8_t pitchSpread = 0;
    int8_t volume = 0;
    int8_t volumeSpread = 0;
    int8_t delay = 0;
};

struct AnmTimedEvent {
    float seconds = 0;
    int32_t flags = 0;
};

// A slope that takes effect at a frame: raw slope units (rotation 2^-17, position 2^-9 per
// frame); a position track uses the first three.
struct AnmSlopeKey {
    int32_t time = 0;
    std::array<int16_t, 4> slope{};
};

// One bone: initial keys (position 1/64 units, rotation w, x, y, z in 1/4096), its tracks as
// slope changes in time order, its rest offset (1/64 units) and its depth.
struct AnmBoneDesc {
    std::array<int16_t, 3> position{};
    std::array<int16_t, 4> rotation{4096, 0, 0, 0};
    std::vector<AnmSlopeKey> positionSlopes;
    std::vector<AnmSlopeKey> rotationSlopes;
    std::array<int16_t, 3> rest{};
    int8_t depth = 0;
};

// The track's value at time t in world units (position) or quaternion units (rotation,
// component 0 = w): the reference the decoder is checked against.
double anmTrackValue(const AnmBoneDesc& bone, bool rotation, int component, double t);

// Where the builder put the parts of the clip (file offsets).
struct AnmCueLayout {
    size_t keys = 0, stream = 0, streamEnd = 0, rest = 0, depths = 0, size = 0;
};

struct AnmCueDesc {
    int32_t length = 60;
    uint8_t group = 0;
    uint8_t version = 2;
    AnmTimedEvent timed[4];
    std::vector<std::string> names;          // no name table when empty (unless forced)
    std::vector<AnmSoundEventDesc> events;   // no event table when empty (unless forced)
    bool forceNameTable = false;
    bool forceEventTable = false;
    bool endEventTable = true;               // false: the end row is missing
    // Damage: replace table offsets, or a name's offset (row index, value).
    std::optional<int32_t> nameTableOffset;
    std::optional<int32_t> eventTableOffset;
    std::optional<std::pair<size_t, int32_t>> nameOffsetOverride;
    bool unterminatedLastName = false;       // drops the NUL of the last name (at the end)

    // Skeleton (none when empty). Slopes fitting int8 use the short record form unless
    // longForm; gaps above 255 frames get a record repeating a slope.
    std::vector<AnmBoneDesc> bones;
    bool longForm = false;
    // Damage: no closing step (the stream stops after its last record), a stored bone count
    // other than the bones given, table offsets of the builder's choosing.
    bool closingStep = true;
    std::optional<int32_t> boneCountOverride;
    std::optional<int32_t> keysOffset, restOffset, depthOffset;
};

std::vector<uint8_t> buildAnmCue(const AnmCueDesc& desc, AnmCueLayout* layout = nullptr);

} // namespace testsupport
