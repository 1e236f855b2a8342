// The lumps of the sample level's props: the first chest ("chest.lmp"), a barrel
// ("barrel.lmp"), a powder keg ("powderk.lmp") and a tree ("trees.lmp").
#include "tests/support/level_prop_lumps.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(chest, "chest.lmp") {
    testsupport::addChestEntries(lump, "chest_large.vif", "chest_large.tex", "chest_large_open.anm");
}
KRUX_SAMPLE_LUMP(barrel, "barrel.lmp") {
    testsupport::addContainerEntries(lump, "barrel.vif", "barrel.tex", "barrel_explode.vif", "barrel.tex", 16);
}
KRUX_SAMPLE_LUMP(powder_keg, "powderk.lmp") {
    testsupport::addContainerEntries(lump, "powderkeg.vif", "powderkeg.tex", "powderkeg_explode.vif",
                                     "powderkeg_explode.tex", 11);
}
KRUX_SAMPLE_LUMP(tree, "trees.lmp") { testsupport::addDecorationEntries(lump, "tree.vif", "tree.tex", "tree.anm", 90); }
