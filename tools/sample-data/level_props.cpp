// The lumps of the sample level's props: the first chest ("chest.lmp"), a barrel
// ("barrel.lmp") and a powder keg ("powderk.lmp") shaped and coloured, a tree ("trees.lmp"), the glass tubes
// ("gtube.lmp", "btube.lmp"), the signal fire's tones ("dwarf_f.lmp") and an ice sheet
// ("icesheet.lmp").
#include "tests/support/level_prop_lumps.h"
#include "tests/support/prop_models.h"
#include "tests/support/sample_lumps.h"

// The chest, barrel and keg are shaped and coloured: the chest's lid swings open on its clip.
KRUX_SAMPLE_LUMP(chest, "chest.lmp") {
    lump.add("chest_large.vif", testsupport::chestModel());
    lump.add("chest_large.tex", testsupport::chestTexture());
    lump.add("chest_large_open.anm", testsupport::chestOpenClip(30));
}
// Sizes as the container rows give them (radius and height).
KRUX_SAMPLE_LUMP(barrel, "barrel.lmp") {
    lump.add("barrel.vif", testsupport::barrelModel(16, 42));
    lump.add("barrel.tex", testsupport::barrelTexture());
    lump.add("barrel_explode.vif", testsupport::brokenBarrelModel(16, 42));
}
KRUX_SAMPLE_LUMP(powder_keg, "powderk.lmp") {
    lump.add("powderkeg.vif", testsupport::barrelModel(11, 29));
    lump.add("powderkeg.tex", testsupport::barrelTexture(true));
    lump.add("powderkeg_explode.vif", testsupport::brokenBarrelModel(11, 29));
    lump.add("powderkeg_explode.tex", testsupport::barrelTexture(true));
}
KRUX_SAMPLE_LUMP(tree, "trees.lmp") { testsupport::addDecorationEntries(lump, "tree.vif", "tree.tex", "tree.anm", 90); }

// The sample level's green glass tube, the tower beacon's tones and a broken-able ice sheet.
KRUX_SAMPLE_LUMP(green_tube, "gtube.lmp") { testsupport::addGlassTubeEntries(lump, "green"); }
KRUX_SAMPLE_LUMP(blue_tube, "btube.lmp") { testsupport::addGlassTubeEntries(lump, "blue"); }
KRUX_SAMPLE_LUMP(signal_fire_tones, "dwarf_f.lmp") { testsupport::addSignalFireTones(lump); }
KRUX_SAMPLE_LUMP(ice_sheet, "icesheet.lmp") { testsupport::addIceSheetEntries(lump, 5); }
