#include "render/anim_clip.h"

#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "engine/engine_hooks.h"
#include "engine/math/gamerandom.h"
#include "kot/system/bytes.h"
#include "objects/interim/random_effect_anim.h"
#include "port/pointer_handle_map.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

float semitoneTable[128];

void buildSemitoneTable() {
    for (int i = 0; i < 128; ++i) semitoneTable[i] = float(std::pow(1.0594631, double(i - 64)));
}

namespace {

constexpr size_t kSoundNamesField = 52;
constexpr size_t kSoundEventsField = 56;

int32_t i32At(const uint8_t* p) { return int32_t(KOT::loadU32LE(p)); }
void putI32(uint8_t* p, int32_t v) { KOT::storeU32LE(p, uint32_t(v)); }
int16_t i16At(const uint8_t* p) { return int16_t(KOT::loadU16LE(p)); }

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

const uint8_t* nameRow(const uint8_t* names, int32_t i) {
    return names + size_t(i) * kAnmSoundNameRowSize;
}

float sampleDuration(const uint8_t* sample) { return KOT::loadF32LE(sample + 4); }

} // namespace

bool fixUpAnimation(uint8_t* clip, size_t size) {
    if (!clip || size < kAnmHeaderSize) return false;
    // The skeletal offsets are converted whatever they hold (wrapping, as 32-bit words do);
    // the keyframe code checks them before use.
    for (size_t field : {size_t(8), size_t(16), size_t(12)})
        KOT::storeU32LE(clip + field, KOT::loadU32LE(clip + field) - uint32_t(field));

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
        while (i32At(nameRow(names, n)) != 0) ++n;
    return n;
}

void bindAnimationSounds(uint8_t* clip, size_t size) {
    if (!clip || size < kAnmHeaderSize) return;
    uint8_t* names = const_cast<uint8_t*>(anmSoundNames(clip));
    if (!names) return;
    const int32_t n = anmSoundNameCount(clip);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* row = names + size_t(i) * kAnmSoundNameRowSize;
        const char* name = reinterpret_cast<const char*>(row + i32At(row));
        // The handle field holds whatever the file had: never release through it.
        PointerHandle handle = 0;
        if (uint8_t* sample = findSoundSample(name)) registerPointerHandle(handle, sample);
        KOT::storeU32LE(row + 4, handle);
    }

    uint8_t* events = const_cast<uint8_t*>(anmSoundEvents(clip));
    if (!events) return;
    const uint8_t version = anmClipVersion(clip);
    float end = 0;
    for (uint8_t* ev = events; i32At(ev) != kAnmEventEnd; ev += kAnmSoundEventSize) {
        if (version == 0) std::memset(ev + kAnmEventPitch, 0, 5);
        int16_t sound = i16At(ev + kAnmEventSound);
        if (sound < -2 || sound >= n) {
            // Old clips point stray indexes at the first sample; newer ones play nothing.
            sound = (version <= 1 && n > 0) ? 0 : -1;
            KOT::storeU16LE(ev + kAnmEventSound, uint16_t(sound));
        }
        float at = float(i32At(ev)) / 60.0f;
        if (sound >= 0)
            if (auto* sample = static_cast<const uint8_t*>(
                    resolveHandle(KOT::loadU32LE(nameRow(names, sound) + 4))))
                at += sampleDuration(sample);
        if (at > end) end = at;
    }
    const double frames = std::trunc(double(end) * 60.0);
    putI32(clip + 64, frames > 2147483647.0 ? 0x7FFFFFFF : int32_t(frames));
}

void fireAnimationSounds(const uint8_t* clip, int32_t first, int32_t last, const Vec3& position) {
    const uint8_t* events = anmSoundEvents(clip);
    if (!events) return;
    const uint8_t* names = anmSoundNames(clip);
    const int32_t n = anmSoundNameCount(clip);
    bool chosen[7] = {};
    for (int32_t i = first; i < last; ++i) {
        const uint8_t* ev = anmEvent(events, i);
        const uint8_t g = ev[kAnmEventRandomGroup];
        if (g >= 1 && g <= 6) {
            if (chosen[g]) continue;
            int32_t d = 1;
            for (int32_t k = i + 1; k < last; ++k)
                if (anmEvent(events, k)[kAnmEventRandomGroup] == g) ++d;
            const double r = double(gameRandom()) / 65536.0;
            if (r > 1.0 / d) continue;
            chosen[g] = true;
        }
        const int16_t sound = i16At(ev + kAnmEventSound);
        if (sound >= 0 && sound < n) {
            auto* sample = static_cast<const uint8_t*>(
                resolveHandle(KOT::loadU32LE(nameRow(names, sound) + 4)));
            playAnimationSound(sample, position, ev, anmClipGroup(clip));
        } else if (sound == -2) {
            playRandomEffectAnim(position, 0);
        }
    }
}

void playAnimationSound(const uint8_t* sample, const Vec3& position, const uint8_t* ev,
                        int32_t group) {
    if (!sample) return;
    int v = 2 * int(int8_t(ev[kAnmEventVolume]));
    const int s = int8_t(ev[kAnmEventVolumeSpread]);
    if (s > 0) v += int(gameRandom() % uint32_t(4 * s + 1)) - 2 * s;
    v += 64;
    float gain = semitoneTable[v < 0 ? 0 : (v > 127 ? 127 : v)];

    const int pitch = int8_t(ev[kAnmEventPitch]);
    int pi = pitch < -64 ? 0 : pitch + 64;
    float factor = semitoneTable[pi > 127 ? 127 : pi];
    const int p = int8_t(ev[kAnmEventPitchSpread]);
    if (p > 0) {
        const int steps = int(gameRandom() % uint32_t(16 * p)) - 8 * p;
        factor *= float(std::pow(1.0594631, double(steps) / 8.0));
    }
    // A negative delay byte counts as none (d + 1 would be 0 for -1).
    const int d = int8_t(ev[kAnmEventDelay]);
    const float delay = d > 0 ? float(gameRandom() % uint32_t(d + 1)) / 60.0f : 0.0f;

    if (group >= 0 && group < kGroupVolumeCount) gain *= groupVolumes[group];
    playPositionalSound(sample, &position, factor, gain, delay);
}

namespace {
void fixUpAnimationHook(uint8_t* clip, int32_t size) {
    fixUpAnimation(clip, size < 0 ? 0 : size_t(size));
}
void bindAnimationSoundsHook(uint8_t* clip, int32_t size) {
    bindAnimationSounds(clip, size < 0 ? 0 : size_t(size));
}
} // namespace

void installAnimationClipHooks() {
    engineHooks.fixUpAnimation = &fixUpAnimationHook;
    engineHooks.bindAnimationSounds = &bindAnimationSoundsHook;
}
