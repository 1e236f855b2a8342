// parseAmbientSchedule over arbitrary entry bytes (with or without a NUL), then the schedule
// run for a few thousand frames with no sound device: the table's limits hold, every name is
// terminated inside its field, and nothing reads past the entry.
#include "audio/ambient_schedule.h"
#include "engine/math/gamerandom.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size) std::memcpy(text.get(), data, size);
    gameSeed = 1;
    parseAmbientSchedule(text.get(), size);
    if (ambientEntryCount < 0 || ambientEntryCount > kAmbientEntryCount) std::abort();
    for (int32_t i = 0; i < ambientEntryCount; ++i) {
        const AmbientEntry& e = ambientEntries[i];
        if (e.nameCount < 0 || e.nameCount > kAmbientNameCount) std::abort();
        for (int32_t k = 0; k < e.nameCount; ++k)
            if (!std::memchr(e.names[k].name, 0, kAmbientNameSize) || !e.names[k].name[0]) std::abort();
    }
    for (int frame = 0; frame < 2000; ++frame) fireAmbientSounds();
    for (int32_t i = 0; i < ambientEntryCount; ++i)
        for (int32_t k = 0; k < ambientEntries[i].nameCount; ++k)
            if (ambientEntries[i].names[k].played > 1) std::abort();
    return 0;
}
