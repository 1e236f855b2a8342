/*
 * Adds the entries of the trap and dressing lumps to a LumpBuilder. boxModel makes box models,
 * solidTexImage makes one-colour textures, plainClip makes clips with no events, and sampleCue
 * makes cues that play a tone sample at frame 0. addWatcherEntries takes the stand's muzzle
 * attachment and the open and close clip lengths from its desc, and the other three functions take
 * no options.
 */
#include "tests/support/trap_lumps.h"

#include "tests/support/anm_cue_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"
#include "tests/support/wave_item_builder.h"

#include <string>

namespace testsupport {

namespace {

// Sample rate of every tone sample written here.
constexpr uint32_t kToneRate = 22050;

// A box `half` units to each side around the origin on bone 0: one part, its strip, one body
// point (so that it casts a shadow).
VifBuilder boxModel(int8_t half) {
    VifBuilder b;
    b.cubePart(int8_t(-half), half);
    // Vertex positions are in 1/16 units, so half 12 puts the corners at +-192.
    const int16_t h = int16_t(16 * half); // 1/16 units
    for (int i = 0; i < 8; ++i) {
        VifVertex v;
        // Bits 0, 1 and 2 of i choose the sign on x, y and z, and the x and y bits also pick uv 0
        // or 32767.
        v.position = {int16_t(i & 1 ? h : -h), int16_t(i & 2 ? h : -h), int16_t(i & 4 ? h : -h)};
        v.uv = {int16_t(i & 1 ? 32767 : 0), int16_t(i & 2 ? 32767 : 0)};
        b.vertex(v);
    }
    b.palette(0, 0, 0);
    // One strip on part 0, first pass, through all eight corners; palette slot 0 of the first
    // palette is set to bone 0 just above.
    b.strip(0, 0, {0, 1, 2, 3, 7, 5, 6, 4});
    b.point({{0, 0, 0}, 0, int16_t(half)});
    return b;
}

std::vector<uint8_t> plainClip(int32_t length) {
    AnmCueDesc clip;
    clip.length = length;
    return buildAnmCue(clip);
}

// A cue of `frames` that plays one sample at its start.
std::vector<uint8_t> sampleCue(const std::string& sample, int32_t frames) {
    AnmCueDesc cue;
    cue.length = frames;
    cue.names = {sample};
    cue.events = {{0, 0}};
    return buildAnmCue(cue);
}

} // namespace

void addWatcherEntries(LumpBuilder& lump, const WatcherLumpDesc& desc) {
    VifBuilder stand = boxModel(12);
    if (desc.muzzle) {
        // The model's -y axis faces along the heading.
        VifAttachment a;
        // The first nine values leave the rotation as identity; the last three place the
        // attachment at (0, -kWatcherMuzzleAhead, kWatcherMuzzleRise).
        a.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -kWatcherMuzzleAhead, kWatcherMuzzleRise};
        stand.attachment(a);
    }
    lump.add("watcher.vif", stand.build());
    lump.add("watcher_eyebulb.vif", boxModel(8).build());
    lump.add("watcher_cornea.vif", boxModel(4).build());
    lump.add("watcher.tex", solidTexImage(16, 16, 0xFF505860u));
    lump.add("watcher_eyebulb.tex", solidTexImage(16, 16, 0xFFE0E0D0u));
    lump.add("watcher_cornea.tex", solidTexImage(16, 16, 0xFF2040C0u));
    lump.add("watcher_base.anm", plainClip(60));
    lump.add("watcher_blink.anm", plainClip(20));
    lump.add("watcher_on.anm", plainClip(desc.openFrames));
    lump.add("watcher_off.anm", plainClip(desc.closeFrames));
    lump.add("watcher_shoot.anm", plainClip(15));
    // Variants 1 to 4 give tones of 950, 1000, 1050 and 1100 Hz lasting 0.15 s, each with a
    // 10-frame cue named after it that plays it.
    for (int v = 1; v <= 4; ++v) {
        const std::string name = "watch_watcher_shoot" + std::to_string(v);
        lump.add(name + ".vag", toneWaveItem(kWatcherShotHertz + 50.0 * v, kToneRate, 0.15, 7000));
        lump.add(name + ".anm", sampleCue(name + ".vag", 10));
    }
}

void addForceFieldEntries(LumpBuilder& lump) {
    // A half-second hum, played by a 32-frame cue.
    lump.add("door_forcefield.vag", toneWaveItem(kForceFieldHumHertz, kToneRate, 0.5, 7000));
    lump.add("door_forcefield.anm", sampleCue("door_forcefield.vag", 32));
}

void addWaterStairEntries(LumpBuilder& lump) {
    lump.add("temple1f.vag", toneWaveItem(kWaterStairHertz, kToneRate, 1.0, 6000));
}

void addCryptPallEntries(LumpBuilder& lump) {
    lump.add("cryptpall.vif", boxModel(48).build());
    lump.add("cryptpall.tex", solidTexImage(32, 32, 0xFF707068u));
}

} // namespace testsupport
