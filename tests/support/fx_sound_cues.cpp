/*
 * Synthesises short sine tones as wave items and pairs each with an ".anm" cue that schedules it,
 * for the sound lumps the tests build. softTone renders a 16-bit tone at 22,050 Hz with 10 ms
 * fades and packs it low byte first; addToneCues and addFxSoundCues add each sample together with
 * a cue whose names list the sample and whose events start it at given offsets. fxSampleCues lists
 * cues with the samples they name, and every entry in it is one that addFxSoundCues writes.
 * addGlobalSounds adds a single looping sample that has no fades and no cue.
 */
#include "tests/support/fx_sound_cues.h"

#include "tests/support/anm_cue_builder.h"
#include "tests/support/wave_item_builder.h"

#include <string>

namespace testsupport {

// Built on the first call and returned by reference, so every caller shares one table; a
// multi-sample entry lists its samples in the same order as the cue's names, so a's index is 0,
// b's 1 and c's 2.
const std::vector<SampleCue>& fxSampleCues() {
    static const std::vector<SampleCue> cues = {
        {"game_butn_cantdo.anm", {"game_butn_cantdo.vag"}},
        {"game_butn_browse.anm", {"game_butn_browse.vag"}},
        {"butn_spell_scroll.anm", {"butn_spell_scroll.vag"}},
        {"butn_message.anm", {"butn_message.vag"}},
        {"game_lvl_up.anm", {"game_lvl_up_a.vag", "game_lvl_up_b.vag", "game_lvl_up_c.vag"}},
        {"dism_blood_goosh1.anm", {"dism_blood_goosh1.vag"}},
        {"dism_blood_goosh2.anm", {"dism_blood_goosh2.vag"}},
        {"dism_blood_goosh3.anm", {"dism_blood_goosh3.vag"}},
        {"dism_blood_goosh4.anm", {"dism_blood_goosh4.vag"}},
        {"dism_flesh_drop1.anm", {"dism_flesh_drop1.vag"}},
        {"dism_flesh_drop2.anm", {"dism_flesh_drop2.vag"}},
        {"dism_flesh_drop3.anm", {"dism_flesh_drop3.vag"}},
        {"dism_flesh_drop4.anm", {"dism_flesh_drop4.vag"}},
        {"spel_cas_copend.anm", {"spel_cas_copend.vag"}},
        {"spel_dsrptn_afteraffct.anm", {"spel_dsrptn_afteraffct.vag"}},
        {"game_lvl_save.anm", {"game_lvl_save_a.vag", "game_lvl_save_b.vag"}},
        {"expl_keg_lightfuse.anm", {"expl_keg_lightfuse.vag"}},
        {"expl_keg1.anm", {"expl_keg1.vag"}},
        {"expl_keg2.anm", {"expl_keg2.vag"}},
        {"expl_keg3.anm", {"expl_keg3.vag"}},
        {"game_butn_tab.anm", {"game_butn_tab.vag"}},
        {"game_coin_purch.anm", {"game_coin_purch.vag"}},
        {"game_coin_sell.anm", {"game_coin_sell.vag"}},
        {"game_lvl_select.anm", {"game_lvl_select.vag"}},
        {"game_lvl_complet.anm", {"game_lvl_complet.vag"}},
        {"door_wd_open.anm", {"door_wd_open.vag"}},
        {"door_wd_locked.anm", {"door_wd_locked.vag"}},
        {"door_jail_open.anm", {"door_jail_open.vag"}},
        {"door_jail_locked.anm", {"door_jail_locked.vag"}},
        {"door_stn_open.anm", {"door_stn_open.vag"}},
        {"door_stnslid_open.anm", {"door_stnslid_open.vag"}},
        {"game_floorplt_dprss1.anm", {"game_floorplt_dprss1.vag"}},
        {"game_floorplt_dprss2.anm", {"game_floorplt_dprss2.vag"}},
        {"game_leverpull1.anm", {"game_leverpull1.vag"}},
        {"game_leverpull2.anm", {"game_leverpull2.vag"}},
        {"game_platform_fall1.anm", {"game_platform_fall1.vag"}},
        {"game_platform_fall2.anm", {"game_platform_fall2.vag"}},
        {"game_platform_fall3.anm", {"game_platform_fall3.vag"}},
        {"hit_rock1.anm", {"hit_rock1.vag"}},
        {"hit_rock2.anm", {"hit_rock2.vag"}},
        {"hit_rock3.anm", {"hit_rock3.vag"}},
        {"hit_rock4.anm", {"hit_rock4.vag"}},
        {"hit_iceball1.anm", {"hit_iceball1.vag"}},
        {"hit_iceball2.anm", {"hit_iceball2.vag"}},
        {"hit_iceball3.anm", {"hit_iceball3.vag"}},
        {"hit_iceball4.anm", {"hit_iceball4.vag"}},
        {"expl_ice1.anm", {"expl_ice1.vag"}},
        {"expl_ice2.anm", {"expl_ice2.vag"}},
        {"expl_ice3.anm", {"expl_ice3.vag"}},
        {"spel_fire_after_affct.anm", {"spel_fire_after_affct.vag"}},
        {"spel_cas_curelw.anm", {"spel_cas_curelw.vag"}},
        {"hit_mtlplate_bludg1.anm", {"hit_mtlplate_bludg1.vag"}},
        {"hit_mtlplate_bludg2.anm", {"hit_mtlplate_bludg2.vag"}},
        {"foly_wtrsplash_sml1.anm", {"foly_wtrsplash_sml1.vag"}},
        {"spel_cas_bullend.anm", {"spel_cas_bullend.vag"}},
        {"fs_boot_stone1.anm", {"fs_boot_stone1.vag"}},
        {"fs_boot_stone2.anm", {"fs_boot_stone2.vag"}},
        {"fs_boot_stone3.anm", {"fs_boot_stone3.vag"}},
        {"fs_boot_stone4.anm", {"fs_boot_stone4.vag"}},
        {"fs_boot_wtr1.anm", {"fs_boot_wtr1.vag"}},
        {"fs_boot_wtr2.anm", {"fs_boot_wtr2.vag"}},
        {"fs_boot_wtr3.anm", {"fs_boot_wtr3.vag"}},
        {"fs_boot_wtr4.anm", {"fs_boot_wtr4.vag"}},
        {"impct_mtl_stone1.anm", {"impct_mtl_stone1.vag"}},
        {"impct_mtl_stone2.anm", {"impct_mtl_stone2.vag"}},
        {"impct_mtl_stone3.anm", {"impct_mtl_stone3.vag"}},
        {"impct_mtl_stone4.anm", {"impct_mtl_stone4.vag"}},
    };
    return cues;
}

} // namespace testsupport

namespace {

// A tone with a short fade at both ends so it starts and stops without a click.
std::vector<uint8_t> softTone(double hertz, double seconds, int amplitude) {
    // Every tone uses this rate, so 0.3 seconds gives 6615 samples.
    const uint32_t rate = 22050;
    auto samples = testsupport::sineSamples16(hertz, rate, uint32_t(seconds * rate), amplitude);
    // 220 samples, which is 10 ms at this rate.
    const size_t fade = rate / 100;
    // Sample i from each end is scaled by i/220, so the first and last samples become 0 and sample
    // 110 from either end is halved; the size check stops the ramp early on a tone shorter than
    // the fade.
    for (size_t i = 0; i < fade && i < samples.size(); ++i) {
        samples[i] = int16_t(samples[i] * double(i) / fade);
        samples[samples.size() - 1 - i] = int16_t(samples[samples.size() - 1 - i] * double(i) / fade);
    }
    testsupport::WaveItemDesc desc;
    desc.rate = rate;
    // Each sample is stored as two bytes, low byte first.
    for (int16_t s : samples) {
        desc.data.push_back(uint8_t(s));
        desc.data.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return testsupport::buildWaveItem(desc);
}

} // namespace

namespace testsupport {

// Every stem gets the same 440 Hz, 0.3 s tone and a 20-step cue that starts it once at offset 0;
// 20 is 0.3 * 60 + 2, the length the effects' formula below would give.
void addToneCues(LumpBuilder& lump, std::initializer_list<const char*> stems) {
    for (const char* name : stems) {
        const std::string sample = std::string(name) + ".vag";
        lump.add(sample, softTone(440.0, 0.3, 7000));
        AnmCueDesc cue;
        cue.length = 20;
        cue.names = {sample};
        cue.events = {{0, 0}};
        lump.add(std::string(name) + ".anm", buildAnmCue(cue));
    }
}

void addFxSoundCues(LumpBuilder& lump) {
    // The samples named by the hand-built cues below are added first, each at its own pitch and
    // length.
    lump.add("game_butn_cantdo.vag", softTone(180.0, 0.2, 9000));
    lump.add("game_butn_browse.vag", softTone(1200.0, 0.04, 6000));
    lump.add("butn_message.vag", softTone(880.0, 0.12, 7000));
    lump.add("game_lvl_up_a.vag", softTone(523.25, 0.18, 8000));
    lump.add("game_lvl_up_b.vag", softTone(659.25, 0.18, 8000));
    lump.add("game_lvl_up_c.vag", softTone(783.99, 0.4, 8000));
    lump.add("game_lvl_save_a.vag", softTone(880.0, 0.15, 7000));
    lump.add("game_lvl_save_b.vag", softTone(1318.5, 0.35, 7000));

    AnmCueDesc cantdo;
    cantdo.length = 15;
    cantdo.names = {"game_butn_cantdo.vag"};
    // Each event pairs an offset with an index into names; the refusal tone starts twice, 6 apart,
    // and at 60 a second its 0.2 s lasts 12, so the second start overlaps the first.
    cantdo.events = {{0, 0}, {6, 0}};
    lump.add("game_butn_cantdo.anm", buildAnmCue(cantdo));

    AnmCueDesc browse;
    // A length of 4 suits a 0.04 s click, about 2.4 steps at 60 a second.
    browse.length = 4;
    browse.names = {"game_butn_browse.vag"};
    browse.events = {{0, 0}};
    lump.add("game_butn_browse.anm", buildAnmCue(browse));

    AnmCueDesc message;
    // The 0.12 s message tone lasts about 7.2 steps, inside the length of 8.
    message.length = 8;
    message.names = {"butn_message.vag"};
    message.events = {{0, 0}};
    lump.add("butn_message.anm", buildAnmCue(message));

    // The effects' cues: one tone each, a different pitch per variant.
    const struct {
        const char* name;
        double hertz, seconds;
    } effects[] = {{"dism_blood_goosh1", 150.0, 0.25},  {"dism_blood_goosh2", 165.0, 0.25},
                   {"dism_blood_goosh3", 180.0, 0.25},  {"dism_blood_goosh4", 195.0, 0.25},
                   {"dism_flesh_drop1", 90.0, 0.12},    {"dism_flesh_drop2", 100.0, 0.12},
                   {"dism_flesh_drop3", 110.0, 0.12},   {"dism_flesh_drop4", 120.0, 0.12},
                   {"spel_cas_copend", 300.0, 0.5},     {"spel_dsrptn_afteraffct", 700.0, 0.6},
                   // The item panels' and the level-up's cues.
                   {"game_butn_tab", 1500.0, 0.05},     {"game_coin_purch", 2000.0, 0.15},
                   {"game_coin_sell", 1800.0, 0.15},    {"game_lvl_select", 1000.0, 0.1},
                   {"game_lvl_complet", 600.0, 0.3},    {"butn_spell_scroll", 1300.0, 0.08},
                   // The doors, plates, levers and falling platforms.
                   {"door_wd_open", 140.0, 0.5},        {"door_wd_locked", 120.0, 0.2},
                   {"door_jail_open", 260.0, 0.5},      {"door_jail_locked", 240.0, 0.2},
                   {"door_stn_open", 70.0, 0.6},        {"door_stnslid_open", 60.0, 1.0},
                   {"game_floorplt_dprss1", 200.0, 0.15}, {"game_floorplt_dprss2", 220.0, 0.15},
                   {"game_leverpull1", 330.0, 0.3},     {"game_leverpull2", 350.0, 0.3},
                   {"game_platform_fall1", 80.0, 0.4},  {"game_platform_fall2", 85.0, 0.4},
                   {"game_platform_fall3", 90.0, 0.4},
                   // The thrown boulders' impacts.
                   {"hit_rock1", 70.0, 0.2},            {"hit_rock2", 75.0, 0.2},
                   {"hit_rock3", 80.0, 0.2},            {"hit_rock4", 85.0, 0.2},
                   {"hit_iceball1", 900.0, 0.2},        {"hit_iceball2", 950.0, 0.2},
                   {"hit_iceball3", 1000.0, 0.2},       {"hit_iceball4", 1050.0, 0.2},
                   // The dragon's ice boulder bursting and the frozen creatures' shatter.
                   {"expl_ice1", 600.0, 0.3},           {"expl_ice2", 640.0, 0.3},
                   {"expl_ice3", 680.0, 0.3},
                   // The fire bomb's after-effect.
                   {"spel_fire_after_affct", 160.0, 0.5},
                   // The heroes: blocked clangs, splashes and footsteps on stone and in
                   // water (the cure shimmer and the rush's bump are cast cues, below).
                   {"hit_mtlplate_bludg1", 1400.0, 0.1},
                   {"hit_mtlplate_bludg2", 1500.0, 0.1}, {"foly_wtrsplash_sml1", 240.0, 0.3},
                   {"fs_boot_stone1", 60.0, 0.06},
                   {"fs_boot_stone2", 64.0, 0.06},      {"fs_boot_stone3", 68.0, 0.06},
                   {"fs_boot_stone4", 72.0, 0.06},      {"fs_boot_wtr1", 200.0, 0.08},
                   {"fs_boot_wtr2", 210.0, 0.08},       {"fs_boot_wtr3", 220.0, 0.08},
                   {"fs_boot_wtr4", 230.0, 0.08},
                   // A thrown knife striking the floor.
                   {"impct_mtl_stone1", 2000.0, 0.08},  {"impct_mtl_stone2", 2100.0, 0.08},
                   {"impct_mtl_stone3", 2200.0, 0.08},  {"impct_mtl_stone4", 2300.0, 0.08}};
    for (const auto& e : effects) {
        const std::string sample = std::string(e.name) + ".vag";
        lump.add(sample, softTone(e.hertz, e.seconds, 7000));
        AnmCueDesc cue;
        // The length is the tone's seconds times 60, truncated, plus 2: 0.25 s gives 17, and 0.06
        // s gives 5 because 3.6 truncates to 3.
        cue.length = int32_t(e.seconds * 60.0) + 2;
        cue.names = {sample};
        // A single event at offset 0 plays sample 0, the only name.
        cue.events = {{0, 0}};
        lump.add(std::string(e.name) + ".anm", buildAnmCue(cue));
    }

    // The powder keg: its fuse hisses (kFuseHertz, a tone every half second, overlapping) for
    // the whole of a fuse, and each explosion rumbles low.
    lump.add("expl_keg_lightfuse.vag", softTone(kFuseHertz, 0.55, 7000));
    AnmCueDesc fuse;
    fuse.length = 200;
    fuse.names = {"expl_keg_lightfuse.vag"};
    // Seven starts at 0, 30, 60 and so on up to 180; each 0.55 s tone lasts 33 steps at 60 a
    // second, so every tone overlaps the next by 3.
    for (int32_t f = 0; f <= 180; f += 30) fuse.events.push_back({f, 0});
    lump.add("expl_keg_lightfuse.anm", buildAnmCue(fuse));
    for (int v = 1; v <= 3; ++v) {
        const std::string sample = "expl_keg" + std::to_string(v) + ".vag";
        // The blasts rise 15 Hz per variant above kKegBlastHertz and use amplitude 9000 rather
        // than the 7000 of most tones; the length of 26 is 0.4 * 60 + 2.
        lump.add(sample, softTone(kKegBlastHertz + 15.0 * (v - 1), 0.4, 9000));
        AnmCueDesc blast;
        blast.length = 26;
        blast.names = {sample};
        blast.events = {{0, 0}};
        lump.add("expl_keg" + std::to_string(v) + ".anm", buildAnmCue(blast));
    }

    // The heroes' swing and arrow swooshes (four variants each) and their casts' cues.
    for (const char* stem : {"swsh_sml", "swsh_med", "swsh_lrg", "swsh_mtl", "swsh_arrow"})
        for (int v = 1; v <= 4; ++v) {
            // Twenty cues come from five stems with four variants each; variant v sits 40 * v Hz
            // above kSwooshHertz, so even variant 1 is 40 Hz up.
            const std::string name = stem + std::to_string(v);
            lump.add(name + ".vag", softTone(kSwooshHertz + 40.0 * v, 0.1, 7000));
            AnmCueDesc cue;
            // A length of 8 is 0.1 * 60 + 2, the same formula as the effects use.
            cue.length = 8;
            cue.names = {name + ".vag"};
            cue.events = {{0, 0}};
            lump.add(name + ".anm", buildAnmCue(cue));
        }
    // These cast cues share addToneCues's single 440 Hz tone and differ only by name.
    addToneCues(lump, {"spel_cas_lightstart", "spel_cas_lightloop", "spel_cas_lightend", "spel_cas_meteor",
                       "spel_cas_curelw", "spel_cas_copstart", "spel_cas_repulsion", "spel_cas_bullstart",
                       "spel_cas_bullend", "spel_cas_whirlwind", "spel_cas_clangadin", "spel_cas_mord",
                       "spel_whirl_mord", "spel_charge_mord", "spel_hit_mord", "spel_end_mord",
                       "spel_elctric_afteraffct", "spel_cas_fireball"});

    AnmCueDesc levelUp;
    levelUp.length = 48;
    levelUp.names = {"game_lvl_up_a.vag", "game_lvl_up_b.vag", "game_lvl_up_c.vag"};
    // The three notes start at 0, 9 and 18; the last note's 0.4 s lasts 24 steps and ends at 42,
    // inside the length of 48.
    levelUp.events = {{0, 0}, {9, 1}, {18, 2}};
    lump.add("game_lvl_up.anm", buildAnmCue(levelUp));

    AnmCueDesc saved;
    saved.length = 40;
    saved.names = {"game_lvl_save_a.vag", "game_lvl_save_b.vag"};
    // The second tone starts 8 after the first; its 0.35 s lasts 21 steps and ends at 29, inside
    // the length of 40.
    saved.events = {{0, 0}, {8, 1}};
    lump.add("game_lvl_save.anm", buildAnmCue(saved));
}

} // namespace testsupport

namespace testsupport {

// Adds only the loop's sample; no ".anm" cue is written for it here.
void addGlobalSounds(LumpBuilder& lump) {
    // 110 Hz repeats every 1/110 s: 2205 samples at 22,050 Hz hold 11 whole periods, so the
    // loop joins without a step (no fade at its ends).
    WaveItemDesc desc;
    desc.rate = 22050;
    for (int16_t s : sineSamples16(110.0, 22050, 2205, 6000)) {
        // The samples are packed low byte first, the same way softTone packs them.
        desc.data.push_back(uint8_t(s));
        desc.data.push_back(uint8_t(uint16_t(s) >> 8));
    }
    lump.add("burningloop.vag", buildWaveItem(desc));
}

} // namespace testsupport
