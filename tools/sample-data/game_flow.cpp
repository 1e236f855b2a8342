// The files of the game flow: the legal screen's lump, the armour model table, the loading
// lumps (the loading model is a small skinned box), the water environment, the small level
// "sample" (a name no level row matches) and "cuttown", where a new game starts.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/registry.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"

#include <vector>

KRUX_SAMPLE_DATA(game_flow) {
    testsupport::writeFile(installFolder / "res" / "plegal.lmp",
                           testsupport::plainLump({"legalline.tex"}));
    testsupport::writeFile(installFolder / "res" / "armor.yak", std::vector<uint8_t>(4096, 0));
    testsupport::writeFile(installFolder / "res" / "waterenv.lmp", testsupport::plainLump({"waterenv.tex"}));
    testsupport::LumpBuilder loading;
    loading.add("loading_us.tex", testsupport::plainImageRecord(16, 16))
        .add("loading_us.vif", testsupport::skinnedBoxModel().build());
    testsupport::writeFile(installFolder / "res" / "loading.lmp", loading.build());
    testsupport::writeFile(installFolder / "res" / "sample.gob",
                           testsupport::levelGob("sample", testsupport::smallWorld()));
    testsupport::writeFile(installFolder / "res" / "cuttown.gob",
                           testsupport::levelGob("cuttown", testsupport::smallWorld()));
}
