// The lumps of the thieves, Karne, the crypt orb, the gas spore, the wisp, the wolf and the
// zombie: cube-part models with their variant tables, solid textures and plain clips long
// enough for every marker the classes write, and the cues they play from their own lumps.
#include "creatures/gas_spore.h"
#include "creatures/karne.h"
#include "creatures/thief.h"
#include "creatures/wisp.h"
#include "creatures/wolf.h"
#include "creatures/zombie.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/sample_lumps.h"

namespace {

testsupport::AnmCueDesc plainCue() {
    testsupport::AnmCueDesc cue;
    cue.length = 30;
    return cue;
}

} // namespace

KRUX_SAMPLE_LUMP(wolf, "wolf.lmp") {
    testsupport::CreatureLumpDesc d;
    d.hiddenMask = ~uint64_t(1);
    d.clipLengths["wolf_coneofcold.anm"] = 120;
    d.clipLengths["wolf_death.anm"] = 90;
    d.extra["wolf_wolf_coneofcold.anm"] = testsupport::buildAnmCue(plainCue());
    testsupport::addCreatureEntries(lump, Wolf::classAssets(), d);
}

// No model: its sounds only (loaded with the lump, played by nothing).
KRUX_SAMPLE_LUMP(wisp, "wisp.lmp") {
    for (const char* name : {"asound.vag", "wisp1.vag", "wisp2.vag"})
        lump.add(name, testsupport::toneWaveItem(220.0, 22050, 0.2));
}

KRUX_SAMPLE_LUMP(gas_spore, "spore.lmp") {
    testsupport::CreatureLumpDesc d;
    d.hiddenMask = ~uint64_t(1);
    d.extra["spore_spore_cloud.anm"] = testsupport::buildAnmCue(plainCue());
    d.extra["fall1.vag"] = testsupport::toneWaveItem(180.0, 22050, 0.2);
    d.extra["fall2.vag"] = testsupport::toneWaveItem(160.0, 22050, 0.2);
    testsupport::addCreatureEntries(lump, GasSpore::classAssets(), d);
}

KRUX_SAMPLE_LUMP(zombie, "zombie.lmp") {
    testsupport::CreatureLumpDesc d;
    d.hiddenMask = ~uint64_t(1);
    for (const char* death : {"z_death1.anm", "z_death2.anm", "z_death3.anm", "z_death4.anm"})
        d.clipLengths[death] = 90;
    d.clipLengths["swzomb_throw1.anm"] = 150;
    d.clipLengths["swzomb_throw2.anm"] = 150;
    d.extra["spel_brrow_out_skel1.anm"] = testsupport::buildAnmCue(plainCue());
    d.extra["spel_cas_zomgas.anm"] = testsupport::buildAnmCue(plainCue());
    testsupport::addCreatureEntries(lump, Zombie::classAssets(), d);
}

KRUX_SAMPLE_LUMP(thief, "thief.lmp") {
    testsupport::CreatureLumpDesc d;
    d.hiddenMask = ~uint64_t(1);
    d.clipLengths["tknife_attack.anm"] = 120;
    d.clipLengths["death.anm"] = 90;
    testsupport::addCreatureEntries(lump, Thief::classAssets(), d);
}

namespace {

testsupport::CreatureLumpDesc karneDesc() {
    testsupport::CreatureLumpDesc d;
    d.hiddenMask = ~uint64_t(1);
    // The body point and his throwing hand.
    d.attachments = {testsupport::VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 50}},
                     testsupport::VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, -5, 60}}};
    d.clipLengths = {{"krn_death.anm", 150}, {"krn_lastthrow.anm", 120}, {"krn_smokebomb.anm", 90}};
    return d;
}

} // namespace

KRUX_SAMPLE_LUMP(karne, "karne.lmp") { testsupport::addCreatureEntries(lump, Karne::classAssets(), karneDesc()); }
// The reduced table of "cuttown": no parry and no smoke-bomb clips.
KRUX_SAMPLE_LUMP(karne_town, "tkarne.lmp") {
    testsupport::addCreatureEntries(lump, Karne::reducedAssets(), karneDesc());
}
