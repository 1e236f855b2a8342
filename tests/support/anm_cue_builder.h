#pragma once
// Sound-cue ".anm" fixtures: the clip header, the sound-name and sound-event tables and the
// names, without bones. Offsets are written as the file holds them (from the entry start).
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
};

std::vector<uint8_t> buildAnmCue(const AnmCueDesc& desc);

} // namespace testsupport
