// The lumps of the thieves, Karne, the crypt orb, the gas spore, the wisp, the wolf and the
// zombie: cube-part models with their variant tables, solid textures and plain clips long
// enough for every marker the classes write, and the cues they play from their own lumps.
#include "creatures/gas_spore.h"
#include "creatures/karne.h"
#include "creatures/orb.h"
#include "creatures/thief.h"
#include "creatures/wisp.h"
#include "creatures/wolf.h"
#include "creatures/zombie.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/sample_lumps.h"

namespace {

testsupport::CreatureLumpDesc base() {
    testsupport::CreatureLumpDesc d;
    d.hiddenMask = ~uint64_t(1);
    return d;
}

} // namespace

// The new game's yard holds a wolf and a zombie: box figures of their height, a grey wolf and
// a pale green zombie.
KRUX_SAMPLE_LUMP(wolf, "wolf.lmp") {
    testsupport::CreatureLumpDesc d = testsupport::wolfLumpDesc(base());
    d.figureHeight = 40;
    d.figureColour = 0xFF909090u;
    testsupport::addCreatureEntries(lump, Wolf::classAssets(), d);
}

// No model: its sounds only (loaded with the lump, played by nothing).
KRUX_SAMPLE_LUMP(wisp, "wisp.lmp") { testsupport::addCreatureEntries(lump, Wisp::classAssets(), testsupport::wispLumpDesc()); }

KRUX_SAMPLE_LUMP(gas_spore, "spore.lmp") {
    testsupport::CreatureLumpDesc d = testsupport::gasSporeLumpDesc(base());
    d.extra["fall1.vag"] = testsupport::toneWaveItem(180.0, 22050, 0.2);
    d.extra["fall2.vag"] = testsupport::toneWaveItem(160.0, 22050, 0.2);
    // A yellow bladder, short and round.
    d.figureHeight = 40;
    d.figureColour = 0xFF14DCE6u;
    d.figureBulk = 1.6f;
    testsupport::addCreatureEntries(lump, GasSpore::classAssets(), d);
}

KRUX_SAMPLE_LUMP(zombie, "zombie.lmp") {
    testsupport::CreatureLumpDesc d = testsupport::zombieLumpDesc(base());
    d.figureHeight = 70;
    d.figureColour = 0xFF70B090u;
    testsupport::addCreatureEntries(lump, Zombie::classAssets(), d);
}

KRUX_SAMPLE_LUMP(thief, "thief.lmp") {
    // A deep blue figure.
    testsupport::CreatureLumpDesc d = testsupport::thiefLumpDesc(base());
    d.figureHeight = 68;
    d.figureColour = 0xFFE62814u;
    testsupport::addCreatureEntries(lump, Thief::classAssets(), d);
}

// Karne in his hideout: a slight violet figure.
KRUX_SAMPLE_LUMP(karne, "karne.lmp") {
    testsupport::CreatureLumpDesc d = testsupport::karneLumpDesc(base());
    d.figureHeight = 76;
    d.figureColour = 0xFF903848u;
    d.figureBulk = 0.8f;
    testsupport::addCreatureEntries(lump, Karne::classAssets(), d);
}
// The reduced table of "cuttown": no parry and no smoke-bomb clips.
KRUX_SAMPLE_LUMP(karne_town, "tkarne.lmp") {
    testsupport::addCreatureEntries(lump, Karne::reducedAssets(), testsupport::karneLumpDesc(base()));
}

// The crypt orb's cracks and cues in "orb.lmp", beside the animation viewer's entries, whose
// "orb.vif" and "orb.tex" it draws.
KRUX_SAMPLE_LUMP(crypt_orb, "orb.lmp") {
    testsupport::CreatureLumpDesc d = testsupport::orbLumpDesc(base());
    d.missing = {"orb.vif", "orb.tex"};
    testsupport::addCreatureEntries(lump, Orb::classAssets(), d);
}
