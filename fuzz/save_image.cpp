// The save check on arbitrary bytes: it never reads outside the image, and an image it
// accepts whole can be applied: every hero record reads, every slot's contents lie inside the
// slot, and the header's checks agree with the whole file's. Each input is checked as it is
// (nearly always refused at a checksum) and once more cut or zero-padded to a header or a
// whole file with both checksums made right, which must get past the size and the checksums,
// so the mutations reach the field checks.
#include "save/save_format.h"
#include "kot/system/bytes.h"
#include "tests/support/save_file_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Checks {
    SaveCheck header, whole;
};

Checks checkImage(const uint8_t* image, size_t size) {
    const SaveCheck summary = checkSaveImage(image, size, SaveCheckScope::Summary);
    const SaveCheck header = checkSaveImage(image, size, SaveCheckScope::Header);
    const SaveCheck whole = checkSaveImage(image, size, SaveCheckScope::Whole);
    // Each scope checks everything the narrower one does.
    if (header.ok() && !summary.ok()) std::abort();
    if (whole.ok() && !header.ok()) std::abort();
    if (!whole.ok()) return {header, whole};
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
    return {header, whole};
}

bool sizeOrChecksum(const SaveCheck& check) {
    return check.fault == SaveFault::Size || check.fault == SaveFault::HeaderChecksum ||
           check.fault == SaveFault::BlockChecksum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input itself: libFuzzer and the replay both hand it over in a heap block of exactly
    // its size, so a read past it is seen. A fresh copy of the 237,516 bytes would cost a
    // mapping per input, so the made-right images live in two blocks kept from input to
    // input, each of exactly its size.
    checkImage(data, size);
    static std::vector<uint8_t> headerImage = std::vector<uint8_t>(size_t(kSaveHeaderBytes));
    static std::vector<uint8_t> wholeImage = std::vector<uint8_t>(size_t(kSaveFileBytes));
    std::vector<uint8_t>& fixed = size == size_t(kSaveHeaderBytes) ? headerImage : wholeImage;
    const size_t kept = std::min(size, fixed.size());
    if (kept) std::memcpy(fixed.data(), data, kept);
    std::fill(fixed.begin() + std::ptrdiff_t(kept), fixed.end(), uint8_t(0));
    testsupport::writeSaveChecksums(fixed.data(), fixed.size());
    const Checks again = checkImage(fixed.data(), fixed.size());
    if (sizeOrChecksum(again.header)) std::abort();
    if (&fixed == &wholeImage && sizeOrChecksum(again.whole)) std::abort();
    return 0;
}
