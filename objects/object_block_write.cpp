// Writing an object block: measuring passes at rising thinning levels, then one writing
// pass. Every record is laid out in a scratch area first, so no class writes into the block
// past the space it was given.
#include "objects/object_block.h"

#include "kot/system/bytes.h"
#include "objects/game_object.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"

#include <cstdio>
#include <cstring>

int32_t recordBudget = 0;

namespace {

// The string area being written: null when none is open.
char* stringArea = nullptr;
int32_t stringEnd = 0;
int32_t stringCapacity = 0;
bool stringOverflow = false;

// Records are laid out here; twice the measuring size so an oversized state is caught after
// the fact instead of overrunning.
alignas(8) uint8_t recordScratch[2 * kRecordScratchSize];
char measuringStrings[kSaveStringAreaSize];

void openStringArea(char* area, int32_t capacity) {
    stringArea = area;
    stringEnd = 0;
    stringCapacity = capacity;
    stringOverflow = false;
}

size_t alignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

struct PassState {
    bool measuring;
    uint8_t* records;      // where the next record goes (writing)
    const uint8_t* end;    // the records may not pass it (writing)
    int thinning;
    RecordPassResult result;
    bool budgetReached;
    bool stopped;
};

void visit(GameObject* object, void* context) {
    auto& s = *static_cast<PassState*>(context);
    if (s.stopped || (object->flags & NotSaved)) return;
    if (object->flags & kThinnableFlags) {
        const int t = ++s.result.thinnable;
        const int level = s.thinning;
        const bool keptCorpse = level == 1 && (object->flags & Leftover);
        if (level >= 1 && t % (level + 1) != 0 && !keptCorpse) {
            ++s.result.dropped;
            return;
        }
    }
    if (s.budgetReached) {
        // Another object would be saved after the budget ran out.
        s.result.stoppedEarly = true;
        s.stopped = true;
        return;
    }
    // The state's 8-byte alignment counts from the block start: the scratch copy keeps the
    // record's offset modulo 8.
    const size_t blockOffset = kObjectBlockHeaderSize + size_t(s.result.length);
    uint8_t* scratch = recordScratch + blockOffset % 8;
    const int length = object->writeBlockRecord(scratch);
    if (length < 0 || length > kRecordScratchSize) {
        s.result.overflow = true;
        s.stopped = true;
        return;
    }
    if (!s.measuring) {
        if (length > s.end - s.records) {
            s.result.overflow = true;
            s.stopped = true;
            return;
        }
        std::memcpy(s.records, scratch, size_t(length));
        s.records += length;
    }
    s.result.length += length;
    ++s.result.count;
    if (s.result.length >= recordBudget) s.budgetReached = true;
}

void callBeforeSave(GameObject* object, void*) { object->beforeSave(); }

} // namespace

int32_t internSaveString(const char* text) {
    if (!text || !stringArea) return -1;
    for (int32_t at = 0; at < stringEnd;) {
        const char* stored = stringArea + at;
        const size_t len = std::strlen(stored);
        if (std::strcmp(stored, text) == 0) return at;
        at += int32_t(len + 1);
    }
    const size_t len = std::strlen(text);
    if (len + 1 > size_t(stringCapacity - stringEnd)) {
        stringOverflow = true;
        return -2;
    }
    std::memcpy(stringArea + stringEnd, text, len + 1);
    const int32_t at = stringEnd;
    stringEnd += int32_t(len + 1);
    return at;
}

int GameObject::writeBlockRecord(uint8_t* record) {
    char name[160];
    const int written = std::snprintf(name, sizeof name, "class %s", className());
    KOT::storeU32LE(record, uint32_t(internSaveString(
                                written > 0 && size_t(written) < sizeof name ? name : nullptr)));
    KOT::storeU16LE(record + 6, uint16_t(heading));
    KOT::storeF32LE(record + 8, position.x);
    KOT::storeF32LE(record + 12, position.y);
    KOT::storeF32LE(record + 16, position.z);
    int n = 0;
    // A list longer than the scratch could hold is cut; the reader sees it end at its 0.
    constexpr int kMaxParams = (kRecordScratchSize - kRecordFixedSize) / 8;
    for (ObjectParams p = params; p && *p && n < kMaxParams; ++p, ++n)
        KOT::storeU32LE(record + 20 + 4 * n, uint32_t(internSaveString(*p)));
    KOT::storeU32LE(record + 20 + 4 * n, 0);
    // The record address keeps the block offset modulo 8, so this is the block's alignment.
    const uintptr_t start = reinterpret_cast<uintptr_t>(record);
    const uintptr_t stateAt = alignUp(start + kRecordFixedSize + 8 * size_t(n), 8);
    std::memset(record + 24 + 4 * n, 0, stateAt - (start + 24 + 4 * n));
    const int state = saveState(reinterpret_cast<void*>(stateAt));
    const int length = int(alignUp(stateAt + size_t(state < 0 ? 0 : state), 4) - start);
    KOT::storeU16LE(record + 4, uint16_t(length));
    return length;
}

RecordPassResult writeObjectRecords(bool measuring, uint8_t* records, const uint8_t* end,
                                    int thinning) {
    forEachScheduledObject(callBeforeSave, nullptr);
    PassState s{measuring, records, end, thinning, {}, false, false};
    // Oldest first in every cell, so that a block read back (objects made in record order)
    // is written again in the same order.
    forEachObjectOldestFirst(visit, &s);
    return s.result;
}

int saveObjectBlock(uint8_t* block, int32_t limit) {
    int level = 0;
    RecordPassResult pass{};
    int32_t strings = 0;
    bool fits = false;
    for (;;) {
        openStringArea(measuringStrings, kSaveStringAreaSize - 1);
        pass = writeObjectRecords(true, nullptr, nullptr, level);
        strings = stringEnd;
        const bool overflow = stringOverflow;
        openStringArea(nullptr, 0);
        if (pass.overflow || overflow || pass.length > recordBudget + 256) return -2;
        const int64_t total = int64_t(alignUp(size_t(kObjectBlockHeaderSize) + size_t(pass.length) +
                                                  size_t(strings), 4));
        // A pass cut short by the budget saved only part of the level: that never fits.
        fits = !pass.stoppedEarly && total <= limit;
        if (fits || level > pass.thinnable) break;
        ++level;
    }
    // Kept on purpose: fitting only once every thinnable object is dropped is no fit.
    if (!fits || (pass.thinnable != 0 && level >= pass.thinnable)) return -1;

    const int32_t stringOffset = kObjectBlockHeaderSize + pass.length;
    openStringArea(reinterpret_cast<char*>(block + stringOffset), limit - stringOffset);
    const RecordPassResult written =
        writeObjectRecords(false, block + kObjectBlockHeaderSize, block + stringOffset, level);
    const int32_t used = stringEnd;
    const bool overflow = stringOverflow;
    openStringArea(nullptr, 0);
    if (written.overflow || overflow || written.length != pass.length) return -2;
    KOT::storeU16LE(block, uint16_t(written.count));
    KOT::storeU16LE(block + 2, kBlockHasState);
    KOT::storeU32LE(block + 4, uint32_t(stringOffset));
    return int(alignUp(size_t(stringOffset) + size_t(used), 4));
}
