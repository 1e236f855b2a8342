#pragma once
// The console-style lock record handed out to modules that import the lock functions: 48
// bytes whose first word points at a critical section from the main heap; the rest is zero.
#include "port/thread/critical_section.h"

#include <cstddef>

namespace KOT {

constexpr size_t kConsoleLockRecordSize = 48;

// Clears the record and stores a new critical section in its first word (null when the
// allocation fails).
void initConsoleLock(void* record);
// Enter and leave the critical section the record points at; a record without one is
// reported and left alone.
void enterConsoleLock(void* record);
void leaveConsoleLock(void* record);
// Frees the record's critical section and clears the pointer.
void deleteConsoleLock(void* record);

// The critical section a record points at (may be null).
CriticalSection* consoleLockSection(const void* record);

} // namespace KOT
