/*
 * Registers fuzz seeds for two targets: wave sample items built from WaveItemDesc descriptions,
 * and animation sound cue files built by buildAnmCue. Most seeds start from one well-formed
 * description and change one or two fields, so each damaged seed differs from a working one in a
 * narrow way. The skeleton seeds copy a single walking description and apply each damage through a
 * table of small functions.
 */
#include "tests/support/anm_cue_builder.h"
#include "tests/support/registry.h"
#include "tests/support/wave_item_builder.h"

using namespace testsupport;

KRUX_FUZZ_SEEDS(register_sound_sample) {
    sink.add("tone_fast", toneWaveItem(1000, 44100, 0.01));
    sink.add("tone_slow", toneWaveItem(440, 22050, 0.01));
    WaveItemDesc eight;
    eight.bits = 8;
    eight.channels = 2;
    eight.rate = 44100;
    eight.data = sineBytes8(300, 44100, 200, 90, 2);
    sink.add("eight_stereo", buildWaveItem(eight));
    WaveItemDesc stereo;
    stereo.channels = 2;
    stereo.rate = 48000;
    stereo.data = sineBytes16(300, 48000, 201, 9000, 2);
    sink.add("stereo_fast_odd", buildWaveItem(stereo));
    WaveItemDesc longer;
    longer.data = std::vector<uint8_t>(40, 1);
    // The declared data size far exceeds the 40 bytes actually supplied, so the header claims data
    // beyond the entry's end.
    longer.dataSize = 0xFFFFFFFF;
    sink.add("data_past_entry", buildWaveItem(longer));
    WaveItemDesc zero;
    zero.rate = 0;
    sink.add("rate_zero", buildWaveItem(zero));
    // Thirty zero bytes with no builder structure at all give a raw input shorter than a built
    // item.
    sink.add("short", std::vector<uint8_t>(30, 0));
}

KRUX_FUZZ_SEEDS(anm_sound_cue) {
    AnmCueDesc cue;
    cue.names = {"a.vag", "b.vag"};
    cue.events = {{0, 0}, {10, 1, 2}, {10, 0, 2}, {30, -2}, {45, 5, 0, 3, 2, -40, 4, -1}};
    cue.timed[0] = {0.5f, 0x21};
    // The same cue is built once for each of the version bytes 0, 1 and 2. The loop leaves
    // cue.version at 2, so every later copy of cue (grouped, noEnd, badName, zeroLength) carries
    // version 2.
    for (uint8_t v : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        cue.version = v;
        sink.add("cue_v" + std::to_string(v), buildAnmCue(cue));
    }
    AnmCueDesc grouped = cue;
    grouped.group = 5;
    grouped.length = 20;
    sink.add("grouped_short", buildAnmCue(grouped));
    AnmCueDesc noEnd = cue;
    noEnd.endEventTable = false;
    sink.add("no_end_row", buildAnmCue(noEnd));
    AnmCueDesc badName = cue;
    badName.nameOffsetOverride = {{1, 9999}};
    sink.add("bad_name", buildAnmCue(badName));
    AnmCueDesc namesOnly;
    namesOnly.names = {"a.vag"};
    sink.add("names_only", buildAnmCue(namesOnly));
    AnmCueDesc zeroLength = cue;
    zeroLength.length = 0;
    sink.add("zero_length", buildAnmCue(zeroLength));

    // Skeletons: a moving two-bone chain, a long clip with bridged gaps in long records, and
    // each kind of damage the skeleton check refuses.
    AnmCueDesc walk;
    walk.names = {"a.vag"};
    walk.events = {{5, 0}, {20, -2}};
    // resize gives two default bones. Only bone 1 is given a depth (1), while bone 0 keeps
    // whatever the description defaults to.
    walk.bones.resize(2);
    walk.bones[0].positionSlopes = {{0, {100, -3, 0}}, {12, {0, 0, 60}}};
    walk.bones[1].depth = 1;
    walk.bones[1].rotation = {2896, 0, 0, 2896};
    walk.bones[1].rotationSlopes = {{3, {-40, 20, 0, 9}}};
    walk.bones[1].rest = {64, 0, 0};
    sink.add("skeleton_walk", buildAnmCue(walk));
    // longWalk inherits both bones' slopes from walk. The added step at 700 lies inside the
    // 900-long clip and is built in the long form.
    AnmCueDesc longWalk = walk;
    longWalk.length = 900;
    longWalk.longForm = true;
    longWalk.bones[0].positionSlopes.push_back({700, {-300, 1000, 2}});
    sink.add("skeleton_long", buildAnmCue(longWalk));
    // Each Damage pairs a seed name with a captureless lambda, which converts to a plain function
    // pointer. The loop below applies each one to a fresh copy of walk, so damages never combine.
    struct Damage {
        const char* name;
        void (*apply)(AnmCueDesc&);
    } damages[] = {
        {"skeleton_no_closing_step", [](AnmCueDesc& d) { d.closingStep = false; }},
        {"skeleton_65_bones", [](AnmCueDesc& d) { d.boneCountOverride = 65; }},
        {"skeleton_depth_63", [](AnmCueDesc& d) { d.bones[1].depth = 63; }},
        {"skeleton_depths_0_2", [](AnmCueDesc& d) { d.bones[1].depth = 2; }},
        {"skeleton_keys_past_entry", [](AnmCueDesc& d) { d.keysOffset = 5000; }},
        {"skeleton_rest_past_entry", [](AnmCueDesc& d) { d.restOffset = 5000; }},
        {"skeleton_depths_past_entry", [](AnmCueDesc& d) { d.depthOffset = 5000; }},
        {"skeleton_length_32768", [](AnmCueDesc& d) { d.length = 32768; }},
    };
    AnmCueDesc onEvents = walk;
    // Bytes 56 and 57 of the undamaged walk build are read as a little-endian 16-bit word, and the
    // rest offset is set to it. buildAnmCue(walk) runs twice, once for each byte.
    onEvents.restOffset = int32_t(buildAnmCue(walk)[56]) | int32_t(buildAnmCue(walk)[57]) << 8;
    sink.add("skeleton_on_event_table", buildAnmCue(onEvents));
    for (const Damage& damage : damages) {
        AnmCueDesc d = walk;
        damage.apply(d);
        sink.add(damage.name, buildAnmCue(d));
    }
    // Every field except the names keeps its default, so two names come with no events.
    AnmCueDesc namesWithoutEvents;
    namesWithoutEvents.names = {"a.vag", "b.vag"};
    sink.add("names_without_events", buildAnmCue(namesWithoutEvents));
}
