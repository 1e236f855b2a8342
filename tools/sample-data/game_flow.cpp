// The files of the game flow: the legal screen's lump, the armour models (pieces worn over
// the class figures), the loading lumps (the loading model is a small skinned box), the water
// environment, the small level "sample" (a name no level row matches) and "town", whose level
// row makes it rain, each a small room with steps back to the halls; "cuttown", where a new
// game starts, is new_game_level.cpp's.
#include "tests/support/armor_yak_builder.h"
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/registry.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"
#include "tools/sample-data/walled_room.h"

#include <vector>

KRUX_SAMPLE_DATA(game_flow) {
    testsupport::writeFile(installFolder / "res" / "plegal.lmp",
                           testsupport::plainLump({"legalline.tex"}));
    testsupport::writeFile(installFolder / "res" / "armor.yak", testsupport::sampleArmorYak().build());
    testsupport::writeFile(installFolder / "res" / "waterenv.lmp", testsupport::plainLump({"waterenv.tex"}));
    testsupport::LumpBuilder loading;
    loading.add("loading_us.tex", testsupport::plainImageRecord(16, 16))
        .add("loading_us.vif", testsupport::skinnedBoxModel().build());
    testsupport::writeFile(installFolder / "res" / "loading.lmp", loading.build());
    const sampledata::RoomBackToHalls room = sampledata::roomBackToHalls();
    testsupport::writeFile(installFolder / "res" / "sample.gob",
                           testsupport::levelGob("sample", room.world, {{"objects.ob", room.objects}}));
    testsupport::writeFile(installFolder / "res" / "town.gob",
                           testsupport::levelGob("town", room.world, {{"objects.ob", room.objects}}));
}
