#pragma once
// The records of a cut scene's subtitle text entry (".uni" whose name holds "_cut"): an 8-bit
// key, a NUL, padding to an even offset, a NUL-terminated UTF-16 line; an empty key ends the
// entry. Every walk stays inside the entry's bytes: a record that runs past them ends it.
#include <cstddef>
#include <cstdint>

// The offset of the record whose key equals `key`, or -1 (no match, or a damaged entry).
int32_t findSubtitleRecord(const uint8_t* entry, size_t size, const char* key);
// The offset of the record after the one at `offset`, or -1 at the end or on damage.
int32_t nextSubtitleRecord(const uint8_t* entry, size_t size, int32_t offset);
// The record's key, or null when the record is damaged.
const char* subtitleKey(const uint8_t* entry, size_t size, int32_t offset);
// Copies the record's line (at most outUnits - 1 units and a terminator); false when damaged.
bool copySubtitleLine(const uint8_t* entry, size_t size, int32_t offset, char16_t* out,
                      size_t outUnits);
