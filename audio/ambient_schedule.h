#pragma once
// Ambient schedules: a level's "ambient.bin" text lists groups of ambient sounds (wind,
// creaks, distant calls) and how often one of each group plays. Each frame a due group plays
// its next sound on the music channel while that channel is idle; within a group the sounds
// come in random order without repeats until all have played.
//
// Text: lines split at CR and/or LF, a NUL or the entry's end ends the text; ';' starts a
// comment line. An entry is a header line "min-max" or "seconds", then number lines (the
// first the group volume index, later ones the volume spread), then lines naming ".vag"
// clips (the first word). Any other line ends the entry and is read as the next header.
#include <cstddef>
#include <cstdint>

inline constexpr int kAmbientEntryCount = 16;
inline constexpr int kAmbientNameCount = 16;
inline constexpr int kAmbientNameSize = 40; // 39 characters and the NUL
inline constexpr int kAmbientLineSize = 160; // 159 characters and the NUL

struct AmbientName {
    char name[kAmbientNameSize];
    uint8_t played;
};

struct AmbientEntry {
    int32_t minSeconds;
    int32_t maxSeconds;
    int32_t nameCount;
    int32_t countdown; // frames
    int32_t group;     // index into groupVolumes
    int32_t spread;    // gain spread in semitone steps below full
    AmbientName names[kAmbientNameCount];
    int32_t lastPlayed; // the name played last (-1: none yet); it never opens a new cycle
};

extern AmbientEntry ambientEntries[kAmbientEntryCount];
extern int32_t ambientEntryCount;

// Replaces the schedule with the text's entries (null: an empty schedule). Reads at most
// `size` bytes. Entries past the 16th, names past the 16th, names over 39 characters and
// lines over 159 characters are ignored; numbers saturate at the int32 range.
void parseAmbientSchedule(const char* text, size_t size);
// Once per sound update: counts the entries down and plays a due entry's next sound.
void fireAmbientSounds();
