// The lumps of the sample level's props: the first chest ("chest.lmp"), a barrel
// ("barrel.lmp"), a powder keg ("powderk.lmp"), a tree ("trees.lmp"), the glass tubes
// ("gtube.lmp", "btube.lmp"), the signal fire's tones ("dwarf_f.lmp") and an ice sheet
// ("icesheet.lmp").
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

// The sample level's green glass tube, the tower beacon's tones and a broken-able ice sheet.
KRUX_SAMPLE_LUMP(green_tube, "gtube.lmp") { testsupport::addGlassTubeEntries(lump, "green"); }
KRUX_SAMPLE_LUMP(blue_tube, "btube.lmp") { testsupport::addGlassTubeEntries(lump, "blue"); }
KRUX_SAMPLE_LUMP(signal_fire_tones, "dwarf_f.lmp") { testsupport::addSignalFireTones(lump); }
KRUX_SAMPLE_LUMP(ice_sheet, "icesheet.lmp") { testsupport::addIceSheetEntries(lump, 5); }
