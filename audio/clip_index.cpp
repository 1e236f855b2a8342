/*
 * Builds a bounded view over a clip index's raw bytes and answers lookups through it.
 * makeClipIndexView scans the 68-byte records once, counting named records until it meets an empty
 * name, a name with no NUL in its 64 bytes, or the end of the data. name, offset and range then
 * read those same records. Each find function walks names 0..count - 1 and returns the first
 * match.
 */
#include "audio/clip_index.h"

#include "kot/system/bytes.h"

#include <cstring>
#include <strings.h>

namespace {

const uint8_t* recordAt(const ClipIndexView& v, int32_t i) {
    return v.records + size_t(i) * kDialogClipRecordSize;
}

} // namespace

ClipIndexView makeClipIndexView(const uint8_t* data, size_t size) {
    ClipIndexView v;
    if (!data || size < size_t(kDialogClipRecordSize)) return v;
    v.records = data;
    const size_t whole = size / kDialogClipRecordSize;
    // Caps the scan so that count + 1 still fits the int32 offsetCount.
    const size_t limit = whole > size_t(INT32_MAX - 1) ? size_t(INT32_MAX - 1) : whole;
    for (size_t i = 0; i < limit; ++i) {
        const uint8_t* r = data + i * kDialogClipRecordSize;
        if (r[0] == 0) {
            v.offsetCount = v.count + 1; // the end record
            return v;
        }
        // A name without its NUL ends the list; it is not a clip and gives no end offset.
        if (!std::memchr(r, 0, kDialogClipNameSize)) break;
        ++v.count;
    }
    // Reached when the data ran out or a name had no NUL. There is then no end record, so the last
    // clip has no range.
    v.offsetCount = v.count;
    return v;
}

const char* ClipIndexView::name(int32_t i) const {
    if (i < 0 || i >= count) return nullptr;
    return reinterpret_cast<const char*>(recordAt(*this, i));
}

int32_t ClipIndexView::offset(int32_t i) const {
    if (i < 0 || i >= offsetCount) return -1;
    return int32_t(KOT::loadU32LE(recordAt(*this, i) + kDialogClipNameSize));
}

bool ClipIndexView::range(int32_t i, int32_t* start, int32_t* length) const {
    if (i < 0 || i >= count || i + 1 >= offsetCount) return false;
    const int32_t a = offset(i), b = offset(i + 1);
    // Example: offsets 100 then 260 give start 100 and length 160.
    if (a < 0 || b < a) return false;
    if (start) *start = a;
    if (length) *length = b - a;
    return true;
}

int32_t findClipExact(const ClipIndexView& view, const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < view.count; ++i)
        if (std::strcmp(view.name(i), name) == 0) return i;
    return -1;
}

int32_t findClipNoCase(const ClipIndexView& view, const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < view.count; ++i)
        if (strcasecmp(view.name(i), name) == 0) return i;
    return -1;
}

int32_t findClipContaining(const ClipIndexView& view, const char* part) {
    if (!part) return -1;
    for (int32_t i = 0; i < view.count; ++i)
        if (std::strstr(view.name(i), part)) return i;
    return -1;
}
