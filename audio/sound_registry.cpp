#include "audio/sound_registry.h"

#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"
#include "kot/system/address_range.h"

#include <cstring>
#include <strings.h>

SoundRegistry soundRegistry;
int32_t burningLoopIndex = -1;

namespace {

// Frame size of the upload: mono or stereo, 8-bit or 16-bit.
uint32_t uploadFrameBytes(uint16_t channels, uint16_t bits) {
    return (channels == 1 ? 1u : 2u) * (bits == 8 ? 1u : 2u);
}

// Halves a 16-bit sample in place: each output sample is the mean of two input samples of
// the same channel, truncated toward zero.
uint32_t halveInPlace(uint8_t* data, uint32_t bytes, uint16_t channels) {
    const uint32_t ch = channels == 1 ? 1 : 2;
    const uint32_t outFrames = bytes / (4 * ch);
    for (uint32_t f = 0; f < outFrames; ++f)
        for (uint32_t c = 0; c < ch; ++c) {
            int a = int16_t(KOT::loadU16LE(data + ((2 * f) * ch + c) * 2));
            int b = int16_t(KOT::loadU16LE(data + ((2 * f + 1) * ch + c) * 2));
            KOT::storeU16LE(data + (f * ch + c) * 2, uint16_t(int16_t((a + b) / 2)));
        }
    return outFrames * ch * 2;
}

int32_t keptBytes(int64_t kept, size_t entrySize) {
    return int32_t(kept < int64_t(entrySize) ? kept : int64_t(entrySize));
}

// Samples leaving the registry are named by no field from now on: a clip bound to one (in
// whatever lump) plays nothing rather than an item whose memory may be gone.
void unbindSamples(const void* const* items, int32_t n) {
    if (n > 0) pointerHandleMap().forgetFieldsNaming(HandleKind::SoundSample, items, size_t(n));
}

} // namespace

int32_t registerSoundSample(char* name, uint8_t* item, size_t entrySize) {
    if (!name || !item) return 0;
    if (std::strstr(name, "silent")) return 1;

    KOT::ByteView v(item, entrySize);
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0, byteRate = 0, dataSize = 0;
    if (!v.u16(22, channels) || !v.u32(24, rate) || !v.u32(28, byteRate) ||
        !v.u16(34, bits) || !v.u32(40, dataSize))
        return 0;  // shorter than the header
    if (rate == 0 || byteRate == 0) return 0;

    const size_t nameLength = std::strlen(name);
    if (nameLength >= 4) std::memcpy(name + nameLength - 4, ".vag", 4);

    for (int32_t i = 0; i < soundRegistry.count; ++i)
        if (strcasecmp(soundRegistry.rows[i].name, name) == 0) return keptBytes(64, entrySize);
    if (soundRegistry.count >= kSoundRegistryCapacity) return 0;

    const float duration = float(dataSize) / float(byteRate);
    uint8_t* data = item + kWaveItemHeaderSize;
    uint32_t length = dataSize;
    const size_t room = entrySize - kWaveItemHeaderSize;
    if (length > room) length = uint32_t(room);
    const uint32_t frame = uploadFrameBytes(channels, bits);
    length -= length % frame;

    int32_t result = 0;
    if (bits == 16 && rate > 30000) {
        rate /= 2;
        length = halveInPlace(data, length, channels);
        result = keptBytes(int64_t(length) + 64, entrySize);
    }

    const int32_t index = soundRegistry.count++;
    soundRegistry.rows[index] = {name, item, 0, 0};
    soundRegistry.rate[index] = int32_t(rate > 0x7FFFFFFF ? 0x7FFFFFFF : rate);
    soundRegistry.length[index] = int32_t(length);
    soundRegistry.data[index] = data;
    soundRegistry.channels[index] = channels;
    soundRegistry.bits[index] = bits;
    KOT::storeU32LE(item, uint32_t(index));
    KOT::storeF32LE(item + 4, duration);
    if (std::strstr(name, "burningloop")) burningLoopIndex = index;
    return result;
}

uint8_t* findSoundSample(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < soundRegistry.count; ++i)
        if (strcasecmp(soundRegistry.rows[i].name, name) == 0) return soundRegistry.rows[i].item;
    return nullptr;
}

int32_t soundMemoryLeft() {
    if (soundRegistry.count == 0) return kSoundBudgetBytes;
    return kSoundBudgetBytes - soundRegistry.rows[soundRegistry.count - 1].budgetMark;
}

int32_t soundSampleIndex(const uint8_t* sample) {
    if (!sample) return -1;
    const int32_t index = int32_t(KOT::loadU32LE(sample));
    if (index < 0 || index >= soundRegistry.count) return -1;
    return soundRegistry.rows[index].item == sample ? index : -1;
}

void trimSoundRegistry(int32_t level) {
    int32_t keep = 0;
    while (keep < soundRegistry.count && soundRegistry.rows[keep].levelMark > level) ++keep;
    const void* dropped[kSoundRegistryCapacity];
    for (int32_t i = keep; i < soundRegistry.count; ++i) dropped[i - keep] = soundRegistry.rows[i].item;
    unbindSamples(dropped, soundRegistry.count - keep);
    soundRegistry.count = keep;
    if (burningLoopIndex >= keep) burningLoopIndex = -1;
}

int32_t forgetSoundSamplesIn(const uint8_t* begin, size_t bytes) {
    const KOT::AddressRange range(begin, bytes);
    SoundRegistry& r = soundRegistry;
    int32_t kept = 0;
    int32_t burning = burningLoopIndex;
    bool burningDropped = false;
    const void* dropped[kSoundRegistryCapacity];
    int32_t droppedCount = 0;
    for (int32_t i = 0; i < r.count; ++i) {
        // The name points into its lump's directory: a row goes when either of its pointers
        // lies in the memory given back, or the name searches would read freed bytes.
        if (range.contains(r.rows[i].item) || range.contains(r.rows[i].name)) {
            burningDropped |= i == burningLoopIndex;
            dropped[droppedCount++] = r.rows[i].item;
            continue;
        }
        if (i == burningLoopIndex) burning = kept;
        if (kept != i) {
            r.rows[kept] = r.rows[i];
            r.rate[kept] = r.rate[i];
            r.length[kept] = r.length[i];
            r.data[kept] = r.data[i];
            r.channels[kept] = r.channels[i];
            r.bits[kept] = r.bits[i];
            // The play calls read the row from the item itself.
            KOT::storeU32LE(r.rows[kept].item, uint32_t(kept));
        }
        ++kept;
    }
    r.count = kept;
    unbindSamples(dropped, droppedCount);
    if (burningDropped) {
        // The burning loop registered last before it, if any.
        burning = -1;
        for (int32_t i = kept - 1; i >= 0 && burning < 0; --i)
            if (std::strstr(r.rows[i].name, "burningloop")) burning = i;
    }
    burningLoopIndex = burning;
    return droppedCount;
}

void raiseSoundRegistryLevels(int32_t level) {
    const int8_t mark = int8_t(level > 127 ? 127 : (level < -128 ? -128 : level));
    for (int32_t i = 0; i < soundRegistry.count; ++i)
        if (soundRegistry.rows[i].levelMark < mark) soundRegistry.rows[i].levelMark = mark;
}

void clearSoundRegistry() {
    soundRegistry.count = 0;
    burningLoopIndex = -1;
}
