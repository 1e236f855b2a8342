// The lumps of the traps and level dressing: the watcher turret ("watcher.lmp"), the force
// field's hum ("forcedr.lmp"), the water stair's lump and sample ("waterst.lmp") and the crypt
// cover ("cryptpal.lmp").
#include "tests/support/sample_lumps.h"
#include "tests/support/trap_lumps.h"

KRUX_SAMPLE_LUMP(watcher, "watcher.lmp") { testsupport::addWatcherEntries(lump); }
KRUX_SAMPLE_LUMP(force_field, "forcedr.lmp") { testsupport::addForceFieldEntries(lump); }
KRUX_SAMPLE_LUMP(water_stair, "waterst.lmp") { testsupport::addWaterStairEntries(lump); }
KRUX_SAMPLE_LUMP(crypt_pall, "cryptpal.lmp") { testsupport::addCryptPallEntries(lump); }
