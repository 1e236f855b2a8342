/*
 * Finds the current language's level voice bank and clip index, turns clip names or numbers into
 * byte ranges of a bank, and queues those ranges on stream channels. It also sets the volume of
 * the music channel. Every lookup starts from languageFiles, which matches currentLanguage against
 * the language table. A language absent from that table gives empty views, an empty bank name and
 * no queued clip. Channel 2 carries the music: the play functions first set that channel's factor
 * from musicFactor and then queue the clip with the music flag. updateMusicDucking moves musicDuck
 * on each call and reapplies the factor only while channel 2 reports music.
 */
#include "audio/voice_banks.h"

#include "audio/sound_options.h"
#include "audio/stream_channels.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_manager.h"
#include "play/play_state.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "port/winemu/handle.h"

#include <algorithm>
#include <cstdio>

// Null by default, which updateMusicDucking treats as no conversation, so the duck climbs back
// toward 1.0.
bool (*conversationRunningHook)() = nullptr;
// A multiplier in musicFactor, held between kDuckFloor and 1.0 by updateMusicDucking and set back
// to 1.0 by resetVoiceBanks.
float musicDuck = 1.0f;

namespace {

// A music option below this makes the three play functions return at once: no clip is queued and
// the channel factor is left as it was.
constexpr float kMusicOptionFloor = 0.05f;
constexpr float kDuckFloor = 0.7f;
// Change of musicDuck per call; (1.0 - 0.7) / 0.005 gives the number of calls needed to cross the
// whole range.
constexpr float kDuckStep = 0.005f;

struct LanguageFiles {
    int8_t language;
    const char* bankExtension;
    const char* indexEntry;
};
// One row per language that has banks; languageFiles scans the rows in order and returns the first
// one whose language equals currentLanguage.
constexpr LanguageFiles kLanguages[] = {
    {kLanguageGerman, "vbg", "g_dialog.bin"},   {kLanguageEnglish, "vat", "dialog.bin"},
    {kLanguageSpanish, "vbs", "s_dialog.bin"},  {kLanguageFrench, "vbf", "f_dialog.bin"},
    {kLanguageItalian, "vbi", "i_dialog.bin"},  {kLanguageJapanese, "vbj", "j_dialog.bin"},
};

const LanguageFiles* languageFiles() {
    for (const LanguageFiles& l : kLanguages)
        if (l.language == currentLanguage) return &l;
    return nullptr;
}

// An absent lump, a missing entry, or an entry of zero or negative size all give an empty view, so
// callers can go straight to range lookups.
ClipIndexView entryView(uint8_t* lump, const char* entryName) {
    const LumpEntry entry = lump ? findLumpEntry(lump, entryName) : LumpEntry();
    if (!entry || entry.size() <= 0) return ClipIndexView{};
    return makeClipIndexView(entry.data(), size_t(entry.size()));
}

// A negative clip or a clip the view cannot resolve queues nothing; queueStreamClip's result is
// discarded.
void queueRange(int32_t channel, const char* bank, const ClipIndexView& view, int32_t clip,
                int32_t flags) {
    int32_t start = 0, length = 0;
    if (clip >= 0 && view.range(clip, &start, &length))
        queueStreamClip(channel, bank, flags, start, length);
}

} // namespace

ClipIndexView findDialogIndex() {
    const LanguageFiles* l = languageFiles();
    if (!l) return ClipIndexView{};
    // Room for the level name plus ".lmp" and the terminator; snprintf truncates a longer name
    // instead of overrunning the buffer.
    char lumpName[kLevelNameBytes + 8];
    std::snprintf(lumpName, sizeof lumpName, "%s.lmp", currentLevelName);
    // findLoadedLump only searches lumps already in memory, unlike requireLump in findMouthIndex,
    // so this index stays empty until the level lump is loaded.
    return entryView(findLoadedLump(lumpName), l->indexEntry);
}

ClipIndexView findMouthIndex() {
    const LanguageFiles* l = languageFiles();
    if (!l) return ClipIndexView{};
    // Looked up on every call (a loaded lump is found by name, its entry by a binary search),
    // so a view never outlives its lump.
    return entryView(requireLump("mouth.lmp"), l->indexEntry);
}

const char* voiceBankFileName() {
    // Static, so the returned pointer stays valid after the call but is overwritten by the next
    // call; copy it before calling again.
    static char name[kLevelNameBytes + 8];
    const LanguageFiles* l = languageFiles();
    if (!l) {
        name[0] = 0;
        return name;
    }
    std::snprintf(name, sizeof name, "%s.%s", currentLevelName, l->bankExtension);
    claimDiscFile();
    // Tries the language bank first and falls back to the ".vat" name when the open gives no
    // handle; for example, level "abc" in French tries "abc.vbf" and then "abc.vat".
    if (!WINEMU::isHandle(openDiscFile(name)))
        std::snprintf(name, sizeof name, "%s.vat", currentLevelName);
    return name;
}

int32_t queueIndexedClip(int32_t channel, int32_t clip, int32_t flags) {
    const ClipIndexView view = findDialogIndex();
    int32_t start = 0, length = 0;
    // voiceBankFileName is reached only once a range is found, so a missing index or clip never
    // opens a disc file.
    if (!view.range(clip, &start, &length)) return 0;
    return queueStreamClip(channel, voiceBankFileName(), flags, start, length);
}

void queueMusicClip(const char* name, int32_t flags) {
    const ClipIndexView view = findDialogIndex();
    // An exact-match lookup; a name not in the index gives a negative clip, and nothing is queued.
    const int32_t clip = findClipExact(view, name);
    if (clip < 0) return;
    queueRange(2, voiceBankFileName(), view, clip, flags);
}

void playMouthClip(int32_t channel, const char* name, int32_t flags) {
    const LanguageFiles* l = languageFiles();
    if (!l) return;
    const ClipIndexView view = findMouthIndex();
    const int32_t clip = findClipNoCase(view, name);
    if (clip < 0) return;
    char bank[16];
    // "mouth." plus a three-letter extension and the terminator fits easily in 16 bytes.
    std::snprintf(bank, sizeof bank, "mouth.%s", l->bankExtension);
    queueRange(channel, bank, view, clip, flags);
}

float musicFactor() {
    // For example, musicVolume 1.0, duck 0.7 and tweak 256 give 0.7; a tweak value of 256 leaves
    // the product unscaled.
    return musicVolume * musicDuck * tweak::groupVolume_musicVolume / 256.0f;
}

void setMusicChannelFactor() {
    channelFactors[2] = musicFactor();
    applyStreamVolumes();
}

void playMusic(const char* name, int32_t flags) {
    if (musicVolume < kMusicOptionFloor) return;
    setMusicChannelFactor();
    queueMusicClip(name, flags | kStreamMusic);
}

void playSharedMusic(const char* name, int32_t flags) {
    if (musicVolume < kMusicOptionFloor) return;
    setMusicChannelFactor();
    playMouthClip(2, name, flags | kStreamMusic);
}

void queueMusicByIndex(int32_t clip) {
    if (musicVolume < kMusicOptionFloor) return;
    setMusicChannelFactor();
    // The music and held flags are ORed with 0x80; the result is discarded, so a clip number with
    // no range is dropped without notice.
    queueIndexedClip(2, clip, 0x80 | kStreamMusic | kStreamHeld);
}

void refreshMusicVolume() {
    // Only while channel 2 reports music, so a non-music stream on that channel is not re-volumed
    // by the music option.
    if (getStreamStatus(2) & kStreamMusic) setMusicChannelFactor();
}

int32_t getMusicFlags() {
    const StreamChannel& ch = streamChannels[2];
    // The playing clip counts only while bytes remain to read; every queued clip counts
    // regardless.
    int32_t flags = ch.bytesLeft > 0 ? ch.flags : 0;
    for (int32_t i = 0; i < ch.queueCount; ++i) flags |= ch.queue[i].flags;
    return flags;
}

void updateMusicDucking() {
    // Checked on every call, so the duck reverses direction as soon as the hook's answer changes.
    const bool talking = conversationRunningHook && conversationRunningHook();
    const float before = musicDuck;
    // The floor and the cap are met exactly on the 60th step each way.
    constexpr float kSnap = 0.0001f;
    // The kSnap margin puts a value within 0.0001 of its target onto the target, so float rounding
    // of repeated 0.005 steps cannot leave musicDuck just off 0.7 or 1.0 or carry it past them.
    if (talking && musicDuck > kDuckFloor)
        musicDuck = musicDuck - kDuckStep < kDuckFloor + kSnap ? kDuckFloor : musicDuck - kDuckStep;
    else if (!talking && musicDuck < 1.0f)
        musicDuck = musicDuck + kDuckStep > 1.0f - kSnap ? 1.0f : musicDuck + kDuckStep;
    // Comparing with the value on entry re-volumes the channel only on calls that moved the duck,
    // not while it rests at 0.7 or 1.0.
    if (musicDuck != before && (getStreamStatus(2) & kStreamMusic)) setMusicChannelFactor();
}

void resetVoiceBanks() { musicDuck = 1.0f; }
