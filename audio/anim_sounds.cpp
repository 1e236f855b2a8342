/*
 * Binds .anm sound cues to registered samples and plays them. bindAnimationSounds runs once per
 * fixed-up clip: it registers each name row's sample in that row's handle field and replaces stray
 * event sound indexes. It also writes at byte 64 the frame by which the last event's sample has
 * finished. fireAnimationSounds walks a range of events, lets at most one event of each random
 * group through, and hands each sample to playAnimationSound. That function turns the event's
 * signed volume, pitch, spread and delay bytes into semitoneTable lookups and random offsets for
 * playPositionalSound.
 */
#include "audio/anim_sounds.h"

#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "engine/engine_hooks.h"
#include "engine/math/gamerandom.h"
#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"

#include <cmath>
#include <cstring>

// Stays null until the game sets it; while it is null, events with sound index -2 play nothing.
void (*playRandomEffectAnim)(const Vec3& position, int32_t kind) = nullptr;
float semitoneTable[128];

void buildSemitoneTable() {
    // Twelve steps double or halve the value: entry 64 is 1.0, entry 76 about 2.0 and entry 52
    // about 0.5.
    for (int i = 0; i < 128; ++i) semitoneTable[i] = float(std::pow(1.0594631, double(i - 64)));
}

namespace {

// The header byte where bindAnimationSounds stores the clip's sound end, in frames.
constexpr size_t kSoundEndField = 64;

int32_t i32At(const uint8_t* p) { return int32_t(KOT::loadU32LE(p)); }
void putI32(uint8_t* p, int32_t v) { KOT::storeU32LE(p, uint32_t(v)); }
int16_t i16At(const uint8_t* p) { return int16_t(KOT::loadU16LE(p)); }

// The duration stored as a little-endian float at byte 4, added to event times in seconds.
float sampleDuration(const uint8_t* sample) { return KOT::loadF32LE(sample + 4); }

} // namespace

void bindAnimationSounds(uint8_t* clip, size_t size) {
    if (!clip || size < kAnmHeaderSize) return;
    uint8_t* names = const_cast<uint8_t*>(anmSoundNames(clip));
    // Without a name table nothing else is touched: the events stay as loaded and the sound end
    // field is not written.
    if (!names) return;
    const int32_t n = anmSoundNameCount(clip);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* row = names + size_t(i) * kAnmSoundNameRowSize;
        // The first four bytes of a row hold the name's offset from the row itself.
        const char* name = reinterpret_cast<const char*>(row + i32At(row));
        // The handle field holds whatever the file had until this registers it (0 for a
        // sample not found); it is read only as the sample registered here.
        registerField(row + 4, findSoundSample(name), HandleKind::SoundSample);
    }

    uint8_t* events = const_cast<uint8_t*>(anmSoundEvents(clip));
    if (!events) return;
    const uint8_t version = anmClipVersion(clip);
    float end = 0;
    // The list has no count: it ends at the event whose first int32, its frame, equals
    // kAnmEventEnd.
    for (uint8_t* ev = events; i32At(ev) != kAnmEventEnd; ev += kAnmSoundEventSize) {
        // In version 0 clips the five bytes starting at the pitch field are zeroed.
        if (version == 0) std::memset(ev + kAnmEventPitch, 0, 5);
        int16_t sound = i16At(ev + kAnmEventSound);
        // -2 (random effect) and -1 (nothing) are kept; only values below -2 or at n and above are
        // replaced.
        if (sound < -2 || sound >= n) {
            // Old clips point stray indexes at the first sample; newer ones play nothing.
            sound = (version <= 1 && n > 0) ? 0 : -1;
            KOT::storeU16LE(ev + kAnmEventSound, uint16_t(sound));
        }
        // Example: an event at frame 120 (2.0 s) whose sample lasts 0.5 s finishes at 2.5 s. The
        // latest finish over all events, here 150 frames, is stored; with no events it stays 0.
        float at = float(i32At(ev)) / 60.0f;
        if (sound >= 0)
            if (auto* sample = static_cast<const uint8_t*>(
                    resolveHandle(anmSoundNameRow(names, sound) + 4, HandleKind::SoundSample)))
                at += sampleDuration(sample);
        if (at > end) end = at;
    }
    const double frames = std::trunc(double(end) * 60.0);
    putI32(clip + kSoundEndField, frames > 2147483647.0 ? 0x7FFFFFFF : int32_t(frames));
}

void fireAnimationSounds(const uint8_t* clip, int32_t first, int32_t last, const Vec3& position) {
    const uint8_t* events = anmSoundEvents(clip);
    if (!events) return;
    const uint8_t* names = anmSoundNames(clip);
    const int32_t n = anmSoundNameCount(clip);
    // Indexed by random group 1..6 (index 0 is unused) and reset on each call, so every range
    // chooses again.
    bool chosen[7] = {};
    for (int32_t i = first; i < last; ++i) {
        const uint8_t* ev = anmEvent(events, i);
        const uint8_t g = ev[kAnmEventRandomGroup];
        // d counts this event and every later event of the group before last. The event is kept
        // when r <= 1/d; otherwise the next member is tried with one fewer. With three members the
        // first plays when r <= 1/3, the second when r <= 1/2 and the third when r <= 1. Other
        // group values always play.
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
        // An index of -1 plays nothing; -2 goes to the effect hook with kind 0.
        if (sound >= 0 && sound < n) {
            auto* sample = static_cast<const uint8_t*>(
                resolveHandle(anmSoundNameRow(names, sound) + 4, HandleKind::SoundSample));
            playAnimationSound(sample, position, ev, anmClipGroup(clip));
        } else if (sound == -2 && playRandomEffectAnim) {
            playRandomEffectAnim(position, 0);
        }
    }
}

void playAnimationSound(const uint8_t* sample, const Vec3& position, const uint8_t* ev,
                        int32_t group) {
    if (!sample) return;
    // The volume byte counts two semitone steps per unit: -6 gives v = -12 + 64 = 52, a gain of
    // about 0.5. A spread s adds a random offset in [-2s, 2s].
    int v = 2 * int(int8_t(ev[kAnmEventVolume]));
    const int s = int8_t(ev[kAnmEventVolumeSpread]);
    if (s > 0) v += int(gameRandom() % uint32_t(4 * s + 1)) - 2 * s;
    v += 64;
    float gain = semitoneTable[v < 0 ? 0 : (v > 127 ? 127 : v)];

    const int pitch = int8_t(ev[kAnmEventPitch]);
    // The pitch index is pitch + 64; a pitch below -64 maps to 0 and one above 63 to 127.
    int pi = pitch < -64 ? 0 : pitch + 64;
    float factor = semitoneTable[pi > 127 ? 127 : pi];
    const int p = int8_t(ev[kAnmEventPitchSpread]);
    if (p > 0) {
        // A spread p draws steps in [-8p, 8p - 1], each an eighth of a semitone, so p = 1 moves
        // the pitch between one semitone down and seven eighths up.
        const int steps = int(gameRandom() % uint32_t(16 * p)) - 8 * p;
        factor *= float(std::pow(1.0594631, double(steps) / 8.0));
    }
    // A negative delay byte counts as none (d + 1 would be 0 for -1).
    const int d = int8_t(ev[kAnmEventDelay]);
    // A delay byte of 3 draws 0..3 frames, which is 0 to 0.05 s.
    const float delay = d > 0 ? float(gameRandom() % uint32_t(d + 1)) / 60.0f : 0.0f;

    // The group volume scales the gain only for a group index inside the table.
    if (group >= 0 && group < kGroupVolumeCount) gain *= groupVolumes[group];
    playPositionalSound(sample, &position, factor, gain, delay);
}

namespace {
// The engine hooks pass an int32 size; a negative one becomes 0 rather than a huge size_t.
void fixUpAnimationHook(uint8_t* clip, int32_t size) {
    fixUpAnimation(clip, size < 0 ? 0 : size_t(size));
}
void bindAnimationSoundsHook(uint8_t* clip, int32_t size) {
    // A size of 0 is below the header size, so nothing is bound.
    bindAnimationSounds(clip, size < 0 ? 0 : size_t(size));
}
} // namespace

void installAnimationClipHooks() {
    // animSoundEvents receives fireAnimationSounds, and the engine hooks receive the two wrappers
    // that convert the size.
    animSoundEvents = &fireAnimationSounds;
    engineHooks.fixUpAnimation = &fixUpAnimationHook;
    engineHooks.bindAnimationSounds = &bindAnimationSoundsHook;
}
