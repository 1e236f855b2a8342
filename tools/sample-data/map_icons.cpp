// The automap's hero markers and one icon ("mapicons.lmp").
#include "tests/support/sample_lumps.h"
#include "tests/support/tex_builder.h"

KRUX_SAMPLE_LUMP(map_icons, "mapicons.lmp") {
    lump.add("player1.tex", testsupport::solidTexImage(16, 16, 0xFFD3FADFu));
    lump.add("player2.tex", testsupport::solidTexImage(16, 16, 0xFF1390E0u));
    lump.add("crystal.tex", testsupport::solidTexImage(16, 16, 0xFFFF8040u));
}
