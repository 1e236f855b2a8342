// The animation viewer's default lump "orb.lmp".
#include "tests/support/sample_lumps.h"
#include "tests/support/viewer_lumps.h"

KRUX_SAMPLE_LUMP(viewer_orb, "orb.lmp") { lump = testsupport::orbLump(); }
