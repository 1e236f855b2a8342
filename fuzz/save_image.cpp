// The save check on arbitrary bytes: it never reads outside the image, and an image it
// accepts whole can be applied: every hero record reads, every slot's contents lie inside the
// slot, and the header's checks agree with the whole file's.
#include "save/save_format.h"
#include "kot/system/bytes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input itself: libFuzzer and the replay both hand it over in a heap block of exactly
    // its size, so a read past it is seen. A copy of the 237,516 bytes cost a fresh mapping
    // per input.
    const uint8_t* image = data;
    const SaveCheck summary = checkSaveImage(image, size, SaveCheckScope::Summary);
    const SaveCheck header = checkSaveImage(image, size, SaveCheckScope::Header);
    const SaveCheck whole = checkSaveImage(image, size, SaveCheckScope::Whole);
    // Each scope checks everything the narrower one does.
    if (header.ok() && !summary.ok()) std::abort();
    if (whole.ok() && !header.ok()) std::abort();
    if (!whole.ok()) return 0;
    if (size != size_t(kSaveFileBytes)) std::abort();
    const int32_t heroes = int32_t(KOT::loadU16LE(image + SaveAt::heroCount));
    for (int32_t i = 0; i < heroes; ++i) {
        PlayerRecord record;
        if (readPlayerRecord(image + saveHeroRecordOffset(i), kPlayerRecordImageSize,
                             &record) == RecordCheck::Refused)
            std::abort();
    }
    const uint8_t* block = image + kSaveHeaderBytes;
    int32_t slotAt = kLevelDirectoryBytes;
    for (int32_t r = 0; r < kLevelDirectoryRows && block[r * kLevelDirectoryRowBytes]; ++r) {
        const int32_t slotSize = int32_t(KOT::loadU32LE(block + r * kLevelDirectoryRowBytes + 12));
        const int32_t e = int32_t(KOT::loadU32LE(block + slotAt));
        const int32_t n = int32_t(KOT::loadU32LE(block + slotAt + kSlotObjectsAt + e + 8));
        if (slotAt + slotSize > kLevelStateBlockBytes) std::abort();
        if (kSlotObjectsAt + e + kDecalSectionHead + kDecalRecordBytes * n + kExploredAreaBytes >
            slotSize)
            std::abort();
        slotAt += slotSize;
    }
    return 0;
}
