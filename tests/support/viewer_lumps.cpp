/*
 * Fills the animation viewer's lump: two skinned box models with solid 4 x 4 textures and four
 * clips. namedClip makes 120-frame clips with numbered sample names and events spread across the
 * clip, so that large name and event tables result.
 */
#include "tests/support/viewer_lumps.h"

#include "tests/support/anm_cue_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"

#include <string>

namespace testsupport {

namespace {

std::vector<uint8_t> texture(uint32_t rgba) {
    TexDesc t;
    t.width = t.height = 4;
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 4; ++k) t.rgba.push_back(uint8_t(rgba >> (8 * k)));
    return buildTexImage(t);
}

AnmCueDesc namedClip(const std::string& prefix, int names, int events) {
    AnmCueDesc c;
    c.length = 120;
    for (int i = 0; i < names; ++i) c.names.push_back(prefix + std::to_string(i) + ".vag");
    for (int i = 0; i < events; ++i) {
        AnmSoundEventDesc e;
        // Times step by 7 modulo 120 and wrap out of order: event 17 is at 119 and event 18 at 6.
        e.time = (i * 7) % 120;
        // Sounds cycle through the names, so names must be nonzero, and volumes cycle through 0 to
        // 49.
        e.sound = int16_t(i % names);
        e.volume = int8_t(i % 50);
        c.events.push_back(e);
    }
    return c;
}

} // namespace

LumpBuilder orbLump() {
    LumpBuilder lump;
    addOrbViewerEntries(lump);
    return lump;
}

void addOrbViewerEntries(LumpBuilder& lump) {
    lump.add("orb.vif", skinnedBoxModel().build());
    lump.add("orb.tex", texture(0xFF2080C0u));
    lump.add("orbshell.vif", skinnedBoxModel().build());
    lump.add("orbshell.tex", texture(0xFFC08020u));
    AnmCueDesc spin;
    spin.length = 60;
    spin.group = 7;
    spin.names = {"orb_hum.vag", "orb_ping.vag"};
    spin.events = {{30, 0}, {10, 1}, {20, -2}};
    lump.add("orb_spin.anm", buildAnmCue(spin));
    lump.add("orb_many.anm", buildAnmCue(namedClip("many", kOrbNamesPerClip, kOrbManyEvents)));
    lump.add("orb_more.anm", buildAnmCue(namedClip("more", kOrbNamesPerClip, kOrbNamesPerClip)));
    lump.add("orb_rest.anm", buildAnmCue(namedClip("rest", kOrbRestNames, kOrbRestNames)));
}

} // namespace testsupport
