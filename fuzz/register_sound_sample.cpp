// registerSoundSample on arbitrary entry bytes: the registry must only ever read and halve
// bytes inside the entry, and every row must point into it.
#include "audio/sound_registry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clearSoundRegistry();
    std::vector<uint8_t> entry(data, data + size);
    char name[] = "fuzz_burningloop.wav";
    char dup[] = "FUZZ_BURNINGLOOP.vag";
    const int32_t kept = registerSoundSample(name, entry.empty() ? nullptr : entry.data(), size);
    if (kept < 0 || size_t(kept) > size) std::abort();
    if (soundRegistry.count == 1) {
        const uint8_t* d = soundRegistry.data[0];
        const size_t len = size_t(soundRegistry.length[0]);
        if (d < entry.data() + 44 || d + len > entry.data() + entry.size()) std::abort();
        if (soundSampleIndex(entry.data()) != 0) std::abort();
        std::vector<uint8_t> again(data, data + size);
        registerSoundSample(dup, again.data(), size);
        if (soundRegistry.count != 1) std::abort();
    }
    clearSoundRegistry();
    return 0;
}
