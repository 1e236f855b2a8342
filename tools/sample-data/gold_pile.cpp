// The gold pile with its fall ("inventry.lmp", beside the inventory's pictures): a coin a
// part, so that more gold shows more coins.
#include "tests/support/prop_models.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(gold_pile, "inventry.lmp") {
    lump.add("goldpile.vif", testsupport::goldPileModel());
    lump.add("goldpile.tex", testsupport::goldPileTexture());
    lump.add("goldpile_fall.anm", testsupport::goldPileFallClip());
}
