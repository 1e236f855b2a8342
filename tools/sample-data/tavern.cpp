// The level "tavern": the small world with a script whose start opens the shop, so that
// KRUX_START_LEVEL=tavern starts in Raroriv's shop with the tavern's stock.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/registry.h"
#include "tests/support/sample_script.h"

KRUX_SAMPLE_DATA(tavern_shop) {
    testsupport::writeFile(installFolder / "res" / "tavern.gob",
                           testsupport::levelGob("tavern", testsupport::smallWorld(),
                                                 {{"script.scr", testsupport::tavernShopScript()}}));
}
