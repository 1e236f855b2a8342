#include "anim/anim_clip.h"

#include "anim/anim_skeleton.h"
#include "kot/system/bytes.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

int32_t anmSkeletonRefusals = 0;

namespace {

constexpr size_t kSoundNamesField = 52;
constexpr size_t kSoundEventsField = 56;

int32_t i32At(const uint8_t* p) { return int32_t(KOT::loadU32LE(p)); }
void putI32(uint8_t* p, int32_t v) { KOT::storeU32LE(p, uint32_t(v)); }

struct Span {
    size_t begin = 0, end = 0;  // [begin, end); empty when begin == end
    bool overlaps(const Span& o) const { return begin < o.end && o.begin < end; }
};

// The rows of a name table, terminator included, after the header and inside the entry.
bool nameRowsFit(const uint8_t* clip, size_t size, int32_t at, Span& rows) {
    if (at < int32_t(kAnmHeaderSize) || size_t(at) >= size) return false;
    for (size_t row = size_t(at);; row += kAnmSoundNameRowSize) {
        if (row + kAnmSoundNameRowSize > size) return false;
        if (i32At(clip + row) == 0) {
            rows = {size_t(at), row + kAnmSoundNameRowSize};
            return true;
        }
    }
}

// An event table after the header, inside the entry, ended by its end row.
bool eventTableFits(const uint8_t* clip, size_t size, int32_t at, Span& table) {
    if (at < int32_t(kAnmHeaderSize) || size_t(at) >= size) return false;
    for (size_t row = size_t(at);; row += kAnmSoundEventSize) {
        if (row + kAnmSoundEventSize > size) return false;
        if (i32At(clip + row) == kAnmEventEnd) {
            table = {size_t(at), row + kAnmSoundEventSize};
            return true;
        }
    }
}

// Every name after the header, terminated inside the entry, and clear of the rows and of the
// event table: binding writes into both, and must never cut a name or an end row.
bool namesFit(const uint8_t* clip, size_t size, const Span& rows, const Span& events) {
    for (size_t row = rows.begin; row + kAnmSoundNameRowSize < rows.end;
         row += kAnmSoundNameRowSize) {
        const int32_t name = i32At(clip + row);
        if (name < int32_t(kAnmHeaderSize) || size_t(name) >= size) return false;
        const void* nul = std::memchr(clip + name, 0, size - size_t(name));
        if (!nul) return false;
        const Span text{size_t(name), size_t(static_cast<const uint8_t*>(nul) - clip) + 1};
        if (text.overlaps(rows) || text.overlaps(events)) return false;
    }
    return true;
}

// One line per kind of damage; every refusal counts.
void reportRefusedSkeleton(AnmSkeletonCheck why) {
    static bool reported[8] = {};
    ++anmSkeletonRefusals;
    bool& once = reported[size_t(why) & 7];
    if (once) return;
    once = true;
    std::fprintf(stderr, "krux: animation skeleton refused (%s): the clip poses nothing\n",
                 anmSkeletonCheckText(why));
}

} // namespace

bool fixUpAnimation(uint8_t* clip, size_t size) {
    if (!clip || size < kAnmHeaderSize) return false;
    // The sound tables are checked as a whole before anything is rewritten, so that no
    // rewrite can land in a part that was checked as something else.
    const int32_t names = i32At(clip + kSoundNamesField);
    const int32_t events = i32At(clip + kSoundEventsField);
    Span rows, table;
    bool eventsOk = events != 0 && eventTableFits(clip, size, events, table);
    bool namesOk = names != 0 && nameRowsFit(clip, size, names, rows);
    if (namesOk && eventsOk && rows.overlaps(table)) eventsOk = false;
    if (!eventsOk) table = {};
    if (namesOk && !namesFit(clip, size, rows, table)) namesOk = false;
    if (!namesOk) rows = {};

    // The skeleton is checked whole while its offsets still count from the entry start, clear
    // of the rows and events that the fix-up and the binding rewrite; the mark it leaves is
    // all the keyframe code trusts. A refused skeleton keeps the sound cues.
    const AnmByteSpan written[2] = {{rows.begin, rows.end}, {table.begin, table.end}};
    const AnmSkeletonCheck skeleton = checkAnmSkeleton(clip, size, written, 2);
    if (skeleton != AnmSkeletonCheck::Ok && skeleton != AnmSkeletonCheck::NoBones)
        reportRefusedSkeleton(skeleton);
    // The offsets are converted whatever they hold (wrapping, as 32-bit words do).
    for (size_t field : {size_t(8), size_t(16), size_t(12)})
        KOT::storeU32LE(clip + field, KOT::loadU32LE(clip + field) - uint32_t(field));
    markAnmSkeleton(clip, skeleton == AnmSkeletonCheck::Ok);

    if (namesOk) {
        for (size_t row = rows.begin; row + kAnmSoundNameRowSize < rows.end;
             row += kAnmSoundNameRowSize)
            putI32(clip + row, i32At(clip + row) - int32_t(row));
        putI32(clip + kSoundNamesField, names - int32_t(kSoundNamesField));
    } else {
        putI32(clip + kSoundNamesField, 0);
    }
    putI32(clip + kSoundEventsField, eventsOk ? events - int32_t(kSoundEventsField) : 0);
    return true;
}

int32_t anmClipLength(const uint8_t* clip) { return i32At(clip + 4); }
uint8_t anmClipGroup(const uint8_t* clip) { return clip[60]; }
uint8_t anmClipVersion(const uint8_t* clip) { return clip[61]; }
int32_t anmSoundEnd(const uint8_t* clip) { return i32At(clip + 64); }
int32_t anmEventTime(const uint8_t* event) { return i32At(event + kAnmEventTime); }

const uint8_t* anmSoundEvents(const uint8_t* clip) {
    const int32_t off = i32At(clip + kSoundEventsField);
    return off ? clip + kSoundEventsField + off : nullptr;
}

const uint8_t* anmSoundNames(const uint8_t* clip) {
    const int32_t off = i32At(clip + kSoundNamesField);
    return off ? clip + kSoundNamesField + off : nullptr;
}

int32_t anmSoundNameCount(const uint8_t* clip) {
    const uint8_t* names = anmSoundNames(clip);
    int32_t n = 0;
    if (names)
        while (i32At(anmSoundNameRow(names, n)) != 0) ++n;
    return n;
}
