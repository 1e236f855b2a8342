// The heroes' voiced reactions and noises: an event and the hero's class pick one clip at
// random among a few, played as a shout on the voice channel, a registered sample or a clip
// of the class lump on the hero.
#include "player/hero_reactions.h"

#include "audio/sound_effects.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "player/player.h"
#include "player/player_record.h"

#include <cstdio>
#include <initializer_list>

// The count is zero and player and event are -1 until the first log. playHeroReaction logs each
// call that passes its guards, even when no clip was chosen.
HeroReactionLog heroReactionLog = {0, -1, -1, {}};

namespace {

using Names = std::initializer_list<const char*>;

// Alternatives of one cell of the shout and sample columns (events 0-10).
const Names kVoices[11][4] = {
    {{"arch01.vag", "arch02.vag"}, {"sorc01.vag", "sorc02.vag", "sorc03.vag"},
     {"dftr01.vag", "dftr02.vag", "dftr03.vag"}, {"mrvn01.vag", "mrvn02.vag", "mrvn03.vag"}},
    {{"arch14.vag", "arch15.vag", "arch16.vag"}, {"sorc13.vag", "sorc14.vag", "sorc15.vag"},
     {"dftr12.vag", "dftr13.vag", "dftr14.vag"},
     {"mrvn14.vag", "mrvn15.vag", "mrvn16.vag", "mrvn17.vag"}},
    {{"arch18.vag"}, {"sorc17.vag"}, {"dftr16.vag"}, {"mrvn18.vag"}},
    {{"arch22.vag"}, {"sorc21.vag"}, {"dftr20.vag"}, {"mrvn22.vag"}},
    {{"arch23.vag", "arch24.vag", "arch25.vag"}, {"sorc22.vag", "sorc23.vag", "sorc24.vag"},
     {"dftr21.vag", "dftr22.vag", "dftr23.vag"}, {"mrvn23.vag", "mrvn24.vag", "mrvn25.vag"}},
    {{"arch26.vag"}, {"sorc25.vag"}, {"dftr24.vag"}, {"mrvn26.vag"}},
    {{"arch48.vag"}, {"sorc48.vag"}, {"dftr46.vag"}, {"mrvn49.vag"}},
    {{"arch47.vag"}, {"sorc45.vag", "sorc46.vag", "sorc47.vag"}, {"dftr44.vag", "dftr45.vag"},
     {"mrvn46.vag", "mrvn47.vag"}},
    {{"arch39.vag", "arch40.vag"}, {"sorc38.vag", "sorc39.vag"}, {"dftr37.vag", "dftr38.vag"},
     {"mrvn39.vag", "mrvn40.vag"}},
    {{"arch09.vag", "arch10.vag", "arch11.vag", "arch12.vag", "arch13.vag"},
     {"sorc10.vag", "sorc11.vag", "sorc12.vag"}, {"dftr10.vag", "dftr11.vag"},
     {"mrvn10.vag", "mrvn10c.vag", "mrvn12.vag", "mrvn13.vag"}},
    {{"arch19.vag", "arch20.vag", "arch21.vag"}, {"sorc18.vag", "sorc19.vag", "sorc20.vag"},
     {"dftr17.vag", "dftr18.vag", "dftr19.vag"}, {"mrvn19.vag", "mrvn20.vag", "mrvn21.vag"}},
};

// Variant rules of the class-lump clips: a fixed 1, low bit + 1, value mod 3 + 1, low bit + 4.
enum Variant { V1, V12, V13, V45 };
// name is a printf format whose %d receives the number the variant rule draws.
struct Pattern {
    const char* name; // null: nothing
    Variant variant;
};
// Rows are events 11 to 18 and columns are hero classes 0 to 3; a null name means that class has
// no clip for the event.
const Pattern kClips[8][4] = {
    {{"man_b_hitreaction%d.anm", V12}, {"elf_b_hitreaction%d.anm", V12},
     {"dwarf_b_hitreaction%d.anm", V12}, {"morvan_vx_hit%d.anm", V13}},
    {{"man_b_jump%d.anm", V1}, {"elf_b_jump%d.anm", V45}, {"dwarf_b_jump%d.anm", V1},
     {"morvan_vx_jump%d.anm", V13}},
    {{"man_dha_attacka%d.anm", V13}, {nullptr, V1}, {"dwarf_dha_attacka%d.anm", V13}, {nullptr, V1}},
    {{"man_dhs_attacka%d.anm", V13}, {nullptr, V1}, {"dwarf_dhs_attacka%d.anm", V13}, {nullptr, V1}},
    {{"man_nw_attacka%d.anm", V1}, {"elf_nw_attacka%d.anm", V1}, {"dwarf_nw_attacka%d.anm", V1},
     {nullptr, V1}},
    {{"man_i_attacka%d.anm", V13}, {"elf_i_attacka%d.anm", V13}, {"dwarf_i_attacka%d.anm", V13},
     {nullptr, V1}},
    {{"man_ohw_attacka%d.anm", V13}, {"elf_ohw_attacka%d.anm", V13}, {nullptr, V1},
     {"morvan_vx_attack%d.anm", V13}},
    {{"man_b_death%d.anm", V1}, {"elf_b_death%d.anm", V1}, {"dwarf_b_deatha%d.anm", V1},
     {"morvan_vx_death%d.anm", V12}},
};
// Indexed by hero class: the lump where events 11 to 18 look up their clip.
const char* const kClassLumps[4] = {"human.lmp", "elf.lmp", "dwarf.lmp", "morva.lmp"};

// One of n alternatives: two by the low bit, four by the low two bits, else the value mod n.
size_t pick(size_t n) {
    // A single name takes no draw; for three or five names the value mod n decides.
    if (n <= 1) return 0;
    const uint32_t v = gameRandom();
    if (n == 2) return v & 1;
    if (n == 4) return v & 3;
    return v % n;
}

// V13 gives 1 to 3 and V45 gives 4 or 5, so an elf's jump is elf_b_jump4.anm or elf_b_jump5.anm.
int variantOf(Variant rule) {
    switch (rule) {
    case V12: return int(gameRandom() & 1) + 1;
    case V13: return int(gameRandom() % 3) + 1;
    case V45: return int(gameRandom() & 1) + 4;
    default: return 1;
    }
}

// A long name is cut to the log's buffer, and a null clip is logged as an empty string.
void logReaction(int player, int event, const char* clip) {
    ++heroReactionLog.count;
    heroReactionLog.player = player;
    heroReactionLog.event = event;
    std::snprintf(heroReactionLog.clip, sizeof heroReactionLog.clip, "%s", clip ? clip : "");
}

} // namespace

// Writes the name into out, cut to size, and returns out. It returns null on an out-of-range class
// or event, on a zero size, or when the event yields nothing. Events 0 to 10 pick from kVoices,
// and 11 to 18 fill a kClips pattern.
const char* chooseHeroReactionClip(int heroClass, int event, char* out, size_t size) {
    if (heroClass < 0 || heroClass > 3 || event < 0 || event > 18 || size == 0) return nullptr;
    if (event <= 10) {
        // Event 10 goes ahead only when the draw mod 100 is 32 or less, which is 33 values in 100.
        if (event == 10 && gameRandom() % 100 > 32) return nullptr;
        const Names& names = kVoices[event][heroClass];
        // Class 0 has one name for this event, yet it stays silent half the time.
        if (event == 7 && heroClass == 0 && !(gameRandom() & 1)) return nullptr;
        const char* name = names.begin()[pick(names.size())];
        std::snprintf(out, size, "%s", name);
        return out;
    }
    const Pattern& p = kClips[event - 11][heroClass];
    if (!p.name) return nullptr;
    std::snprintf(out, size, p.name, variantOf(p.variant));
    return out;
}

void playHeroReaction(int player, int event) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r) return;
    // Events 0 to 8 stay silent while stream 1, the number passed to playMouthClip below, reports
    // a nonzero status.
    if (event >= 0 && event <= 8 && getStreamStatus(1) != 0) return;
    // A hero with zero or fewer hit points makes no sound and leaves the log untouched.
    if (!(r->hitPoints > 0)) return;
    char name[64];
    const char* clip = chooseHeroReactionClip(r->heroClass, event, name, sizeof name);
    logReaction(player, event, clip);
    if (!clip) return;
    // Events 0 to 8 play through playMouthClip, 9 and 10 as registered 2D samples, and the rest as
    // class-lump clips on the hero object, which must exist.
    if (event <= 8) {
        playMouthClip(1, clip, 0);
    } else if (event <= 10) {
        if (const uint8_t* sample = findSoundSample(clip)) playSound2D(sample, 1.0f, 1.0f);
    } else if (r->player) {
        if (const uint8_t* data = requireLumpEntry(kClassLumps[r->heroClass], clip))
            playEffectOnObject(data, r->player, 1.0f);
    }
}
