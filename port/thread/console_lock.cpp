/*
 * Keeps a heap-allocated critical section behind an opaque record of kConsoleLockRecordSize bytes,
 * copying the pointer into and out of the record's first bytes with memcpy, so the record needs no
 * particular alignment. initConsoleLock must run first. Enter and leave read the pointer back and
 * assert when it is null. deleteConsoleLock destroys and frees the section, then stores null, so a
 * second delete returns early.
 */
#include "port/thread/console_lock.h"

#include "kot/system/assert.h"
#include "port/mem/heap.h"

#include <cstring>
#include <new>

namespace KOT {
namespace {

void storeSection(void* record, CriticalSection* section) {
    std::memcpy(record, &section, sizeof section);
}

} // namespace

CriticalSection* consoleLockSection(const void* record) {
    CriticalSection* section = nullptr;
    if (record != nullptr) std::memcpy(&section, record, sizeof section);
    return section;
}

void initConsoleLock(void* record) {
    if (record == nullptr) return;
    std::memset(record, 0, kConsoleLockRecordSize);
    void* block = memAlloc(sizeof(CriticalSection), "unnamed_allocation");
    // Placement new builds the section inside the heap block; a failed allocation stores null
    // instead.
    storeSection(record, block != nullptr ? new (block) CriticalSection() : nullptr);
}

void enterConsoleLock(void* record) {
    CriticalSection* section = consoleLockSection(record);
    KOT_ASSERT(section != nullptr);
    if (section != nullptr) section->enter();
}

void leaveConsoleLock(void* record) {
    CriticalSection* section = consoleLockSection(record);
    KOT_ASSERT(section != nullptr);
    if (section != nullptr) section->leave();
}

void deleteConsoleLock(void* record) {
    CriticalSection* section = consoleLockSection(record);
    if (section == nullptr) return;
    section->~CriticalSection();
    memFree(section);
    storeSection(record, nullptr);
}

} // namespace KOT
