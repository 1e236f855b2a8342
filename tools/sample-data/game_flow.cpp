// The files of the game flow: the legal screen's lump, the armour model table, the loading
// lumps, the water environment and the small level "sample" (a name no level row matches).
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/registry.h"

#include <vector>

KRUX_SAMPLE_DATA(game_flow) {
    testsupport::writeFile(installFolder / "res" / "plegal.lmp",
                           testsupport::plainLump({"legalline.tex"}));
    testsupport::writeFile(installFolder / "res" / "armor.yak", std::vector<uint8_t>(4096, 0));
    testsupport::writeFile(installFolder / "res" / "waterenv.lmp", testsupport::plainLump({"waterenv.tex"}));
    testsupport::writeFile(installFolder / "res" / "loading.lmp",
                           testsupport::plainLump({"loading_us.tex", "loading_us.vif"}));
    testsupport::writeFile(installFolder / "res" / "sample.gob",
                           testsupport::levelGob("sample", testsupport::smallWorld()));
}
