// The tavern shop's keeper half: Raroriv ("raroriv.lmp") before his back room with the shop's
// sign ("shop.lmp", with the shop's sounds); the counter is "front.tex" of "inventry.lmp".
#include "tests/support/sample_lumps.h"
#include "tests/support/shop_lumps.h"

KRUX_SAMPLE_LUMP(shop_back_room, "shop.lmp") { lump = testsupport::shopLump(); }
KRUX_SAMPLE_LUMP(shop_keeper, "raroriv.lmp") { lump = testsupport::rarorivLump(); }
