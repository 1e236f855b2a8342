// The level "tavern": a small room with steps back to the halls and a script whose start opens
// the shop, so that KRUX_START_LEVEL=tavern starts in Raroriv's shop with the tavern's stock.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/registry.h"
#include "tests/support/sample_script.h"
#include "tools/sample-data/walled_room.h"

KRUX_SAMPLE_DATA(tavern_shop) {
    const sampledata::RoomBackToHalls room = sampledata::roomBackToHalls();
    testsupport::writeFile(installFolder / "res" / "tavern.gob",
                           testsupport::levelGob("tavern", room.world,
                                                 {{"objects.ob", room.objects}, {"script.scr", testsupport::tavernShopScript()}}));
}
