/*
 * Walks the subtitle records of a cut-scene text entry by byte offset. readRecord bounds one
 * record, meaning its key, its aligned UTF-16 line and that line's 0 unit, and every public call
 * goes through it, so no call reads past size. findSubtitleRecord chains nextSubtitleRecord from
 * offset 0 until a key matches, and an empty key or a damaged record ends the walk. The offsets
 * that find and next return are the ones subtitleKey and copySubtitleLine take.
 */
#include "story/cut_subtitles.h"

#include "kot/system/bytes.h"

#include <cstring>

namespace {

// One record as readRecord found it. key points into the entry's bytes, so it is usable only while
// they are.
struct Record {
    const char* key;
    size_t textOffset; // the first unit of the line
    size_t units;      // units of the line before its 0 unit
};

// The record at offset, whole inside the entry; false when any part runs past its end.
bool readRecord(const uint8_t* entry, size_t size, int32_t offset, Record& out) {
    if (!entry || offset < 0 || size_t(offset) >= size) return false;
    const auto* key = entry + offset;
    const void* nul = std::memchr(key, 0, size - size_t(offset));
    if (!nul) return false;
    // The line starts one byte after the key's NUL, rounded up to an even offset. A key "ab" at
    // offset 0 has its NUL at 2, so text is 3 and then 4.
    size_t text = size_t(static_cast<const uint8_t*>(nul) - entry) + 1;
    text += text & 1;
    size_t units = 0;
    for (;;) {
        const size_t at = text + 2 * units;
        // A line with no 0 unit before the end fails the whole record instead of reading past
        // size.
        if (at + 2 > size) return false;
        if (KOT::loadU16LE(entry + at) == 0) break;
        ++units;
    }
    out = Record{reinterpret_cast<const char*>(key), text, units};
    return true;
}

} // namespace

int32_t findSubtitleRecord(const uint8_t* entry, size_t size, const char* key) {
    int32_t offset = 0;
    Record r;
    // An empty key is the end marker, so the walk stops there without comparing.
    while (readRecord(entry, size, offset, r) && r.key[0]) {
        if (std::strcmp(r.key, key) == 0) return offset;
        offset = nextSubtitleRecord(entry, size, offset);
        if (offset < 0) break;
    }
    return -1;
}

int32_t nextSubtitleRecord(const uint8_t* entry, size_t size, int32_t offset) {
    Record r;
    if (!readRecord(entry, size, offset, r) || !r.key[0]) return -1;
    // Skips the line's units and its 0 unit. A 3-unit line at textOffset 4 gives 4 + 2 * 4 = 12.
    const size_t next = r.textOffset + 2 * (r.units + 1);
    // An offset at size has no byte left to read, and one past INT32_MAX would not fit the return
    // type.
    if (next >= size || next > size_t(INT32_MAX)) return -1;
    return int32_t(next);
}

const char* subtitleKey(const uint8_t* entry, size_t size, int32_t offset) {
    Record r;
    return readRecord(entry, size, offset, r) ? r.key : nullptr;
}

bool copySubtitleLine(const uint8_t* entry, size_t size, int32_t offset, char16_t* out,
                      size_t outUnits) {
    Record r;
    if (!readRecord(entry, size, offset, r) || outUnits == 0) return false;
    // One unit is kept for the terminator. With outUnits 4, a 10-unit line copies 3 units.
    size_t n = r.units < outUnits - 1 ? r.units : outUnits - 1;
    for (size_t i = 0; i < n; ++i) out[i] = char16_t(KOT::loadU16LE(entry + r.textOffset + 2 * i));
    out[n] = 0;
    return true;
}
