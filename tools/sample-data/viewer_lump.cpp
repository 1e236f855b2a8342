// The animation viewer's entries in its default lump "orb.lmp" (the crypt orb's share it).
#include "tests/support/sample_lumps.h"
#include "tests/support/viewer_lumps.h"

KRUX_SAMPLE_LUMP(viewer_orb, "orb.lmp") { testsupport::addOrbViewerEntries(lump); }
