// The items' models: the gold pile with its fall ("inventry.lmp", beside the inventory's
// pictures) and every item model of the equipment table ("equipmnt.lmp": weapons in the
// heroes' hands and items lying in the levels).
#include "tests/support/prop_models.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(gold_pile, "inventry.lmp") {
    lump.add("goldpile.vif", testsupport::goldPileModel());
    lump.add("goldpile.tex", testsupport::goldPileTexture());
    lump.add("goldpile_fall.anm", testsupport::goldPileFallClip());
}
KRUX_SAMPLE_LUMP(item_models, "equipmnt.lmp") { lump = testsupport::itemModelLump(); }
