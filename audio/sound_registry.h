#pragma once
// The sample registry: `WaveItem` entries of lumps registered under ".vag" names while their
// lump is fixed up. Rows are added in registration order and leave from the end by level, or
// from anywhere when the memory holding their item is given back (a lump unloaded by its data).
//
// `WaveItem` (little-endian): "RIFF" at 0 (the registry index once registered), RIFF size at
// 4 (the duration in seconds as a float once registered), channels at 22, samples per second
// at 24, bytes per second at 28, block alignment at 32, bits per sample at 34, data size at
// 40, samples from 44.
#include <cstddef>
#include <cstdint>

constexpr int kSoundRegistryCapacity = 384;
constexpr size_t kWaveItemHeaderSize = 44;
constexpr int32_t kSoundBudgetBytes = 0x200000;

struct SoundRegistryEntry {
    char* name;        // the lump directory's entry name, ending in ".vag"
    uint8_t* item;     // the WaveItem
    int32_t budgetMark;
    int8_t levelMark;  // raised with the loaded lumps
};

struct SoundRegistry {
    SoundRegistryEntry rows[kSoundRegistryCapacity];
    int32_t rate[kSoundRegistryCapacity];    // playback rate after halving
    int32_t length[kSoundRegistryCapacity];  // data bytes after halving
    uint8_t* data[kSoundRegistryCapacity];
    uint16_t channels[kSoundRegistryCapacity];
    uint16_t bits[kSoundRegistryCapacity];
    int32_t count;
};

extern SoundRegistry soundRegistry;
// Index of the last registered sample whose name contains "burningloop", or -1.
extern int32_t burningLoopIndex;

// Registers one sample entry of `entrySize` bytes from the lump fix-up. Returns the number
// of leading bytes of the entry still in use (0: all of it): 1 for a "silent" name, 64 for a
// name registered already, the new data size + 64 for a halved sample. Items shorter than
// the header, with a rate or byte rate of 0, or beyond the registry's capacity are refused
// (returns 0, nothing registered). Data past the entry is not used.
int32_t registerSoundSample(char* name, uint8_t* item, size_t entrySize);
// The WaveItem of the first row named so (ignoring case), or null.
uint8_t* findSoundSample(const char* name);
// 2 MiB minus the budget mark of the newest row.
int32_t soundMemoryLeft();
// The registry row of a sample handed to a play call, or -1 when the item is not the one
// registered at the index its first bytes hold.
int32_t soundSampleIndex(const uint8_t* sample);
// Keeps the leading rows whose level mark is above `level`.
void trimSoundRegistry(int32_t level);
// Drops every row whose item or name lies in [begin, begin + bytes): that memory is being
// given back.
// The rows after a dropped one move down and their items take their new index; the burning
// loop index follows its row. Returns how many rows went. Here as in the trim, the fields
// bound to a sample that leaves (animation clips' sound rows) name nothing from then on.
int32_t forgetSoundSamplesIn(const uint8_t* begin, size_t bytes);
// Raises every row's level mark to at least `level`.
void raiseSoundRegistryLevels(int32_t level);
// Empties the registry (teardown and tests).
void clearSoundRegistry();
