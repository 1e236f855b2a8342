#include "audio/ambient_schedule.h"

#include "audio/anim_sounds.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "engine/math/gamerandom.h"

#include <algorithm>
#include <climits>
#include <cstring>

AmbientEntry ambientEntries[kAmbientEntryCount];
int32_t ambientEntryCount = 0;

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "%d" read checked: optional white space and sign, then digits; the value saturates at the
// int32 range. Returns the end of the number, or null when there is none.
const char* readInt(const char* p, int32_t* out) {
    while (isSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return nullptr;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), int64_t(INT32_MAX) + 1);
    v = negative ? -v : v;
    *out = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    return p;
}

// " %d-%d" when the line holds a '-', else " %d" (minimum = maximum).
bool readHeader(const char* line, int32_t* lo, int32_t* hi) {
    const char* p = readInt(line, lo);
    if (!p) return false;
    *hi = *lo;
    if (std::strchr(line, '-') && *p == '-') readInt(p + 1, hi);
    return true;
}

int32_t drawInterval(const AmbientEntry& e) {
    const double r = double(gameRandom()) / 65536.0;
    const double frames =
        (r * (double(e.maxSeconds) - double(e.minSeconds)) + double(e.minSeconds)) * 60.0;
    return int32_t(std::clamp(frames, double(INT32_MIN), double(INT32_MAX)));
}

void addName(AmbientEntry* e, const char* line) {
    if (!e || e->nameCount >= kAmbientNameCount) return;
    while (isSpace(*line)) ++line;
    size_t n = 0;
    while (line[n] && !isSpace(line[n])) ++n;
    if (n == 0 || n >= size_t(kAmbientNameSize)) return;
    AmbientName& slot = e->names[e->nameCount++];
    std::memcpy(slot.name, line, n);
    slot.name[n] = 0;
    slot.played = 0;
}

class Lines {
public:
    Lines(const char* text, size_t size) : p_(text), end_(text + size) {}
    // The next line into `out`; false at the end of the text. `fits` is false for a line too
    // long for the buffer (its text is not kept).
    bool next(char (&out)[kAmbientLineSize], bool* fits) {
        if (p_ >= end_ || *p_ == 0) return false;
        size_t n = 0;
        *fits = true;
        while (p_ < end_ && *p_ && *p_ != '\r' && *p_ != '\n') {
            if (n + 1 < sizeof out)
                out[n++] = *p_;
            else
                *fits = false;
            ++p_;
        }
        out[n] = 0;
        // One line break: CR, LF or CR LF.
        if (p_ < end_ && *p_ == '\r') {
            ++p_;
            if (p_ < end_ && *p_ == '\n') ++p_;
        } else if (p_ < end_ && *p_ == '\n') {
            ++p_;
        }
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

} // namespace

void parseAmbientSchedule(const char* text, size_t size) {
    ambientEntryCount = 0;
    if (!text) return;
    std::memset(ambientEntries, 0, sizeof ambientEntries);

    enum State { Seeking, Numbers, Names } state = Seeking;
    AmbientEntry* entry = nullptr; // null for an entry past the table
    int32_t numbers = 0;
    Lines lines(text, size);
    char line[kAmbientLineSize];
    bool fits = true;
    while (lines.next(line, &fits)) {
        if (!fits || line[0] == ';') continue;
        if (state != Seeking) {
            if (std::strstr(line, ".vag")) {
                addName(entry, line);
                state = Names;
                continue;
            }
            int32_t v = 0;
            if (state == Numbers && readInt(line, &v)) {
                if (entry) (numbers++ == 0 ? entry->group : entry->spread) = v;
                continue;
            }
            state = Seeking; // this line ends the entry and may be the next header
        }
        int32_t lo = 0, hi = 0;
        if (!readHeader(line, &lo, &hi)) continue;
        entry = nullptr;
        if (ambientEntryCount < kAmbientEntryCount) {
            entry = &ambientEntries[ambientEntryCount++];
            entry->minSeconds = lo;
            entry->maxSeconds = hi;
            entry->countdown = drawInterval(*entry);
            entry->lastPlayed = -1;
        }
        numbers = 0;
        state = Numbers;
    }
}

void fireAmbientSounds() {
    // Channel 2 plays, has a clip about to start or a queue: nothing new starts, but the
    // countdowns run and each due entry draws its next interval.
    bool busy = getStreamStatus(2) != 0 || streamChannels[2].queueCount != 0;
    for (int32_t i = 0; i < ambientEntryCount; ++i) {
        AmbientEntry& e = ambientEntries[i];
        // A countdown already due (a negative interval may reach INT32_MIN) is not counted on.
        if (e.countdown > 0 && --e.countdown > 0) continue;
        e.countdown = drawInterval(e);
        if (busy) continue;
        if (e.nameCount <= 0) continue;
        // A cycle plays every name once in random order. When it is complete a new one
        // begins, whose first name is never the one played last.
        int32_t unplayed = 0;
        for (int32_t k = 0; k < e.nameCount; ++k) unplayed += e.names[k].played ? 0 : 1;
        if (unplayed == 0) {
            for (int32_t k = 0; k < e.nameCount; ++k) e.names[k].played = 0;
            unplayed = e.nameCount;
        }
        const int32_t exclude = unplayed == e.nameCount && e.nameCount > 1 ? e.lastPlayed : -1;
        const int32_t candidates = unplayed - (exclude >= 0 ? 1 : 0);
        int32_t pick = int32_t(gameRandom() % uint32_t(candidates));
        int32_t chosen = e.nameCount - 1;
        for (int32_t k = 0; k < e.nameCount; ++k) {
            if (e.names[k].played || k == exclude) continue;
            if (--pick < 0) {
                chosen = k;
                break;
            }
        }
        int64_t offset = 0;
        if (e.spread > 0) {
            const int64_t span = 2 * int64_t(e.spread) + 1;
            offset = int64_t(gameRandom()) % span - 2 * int64_t(e.spread);
        }
        const float group = e.group >= 0 && e.group < kGroupVolumeCount ? groupVolumes[e.group] : 1.0f;
        const float gain = semitoneTable[std::clamp<int64_t>(64 + offset, 0, 127)] * group;
        channelFactors[2] = std::clamp(gain, 0.0f, 1.0f);
        applyStreamVolumes();
        queueMusicClip(e.names[chosen].name, 0);
        e.names[chosen].played = 1;
        e.lastPlayed = chosen;
        // One sound at a time: a second due entry in the same frame would cut this one off.
        busy = streamChannels[2].queueCount != 0;
    }
}
