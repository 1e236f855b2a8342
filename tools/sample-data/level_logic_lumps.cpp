// "lever.lmp" and "rolldoor.lmp": the lever's handle and the rolling door's stone wheel.
#include "tests/support/sample_lumps.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"

KRUX_SAMPLE_LUMP(lever, "lever.lmp") {
    lump.add("lever.vif", testsupport::VifBuilder().cubePart(-3, 3).build());
    lump.add("lever.tex", testsupport::solidTexImage(16, 16, 0xFF406080u));
}

KRUX_SAMPLE_LUMP(roll_door, "rolldoor.lmp") {
    lump.add("rolldoor.vif", testsupport::VifBuilder().cubePart(-30, 30).build());
    lump.add("rolldoor.tex", testsupport::solidTexImage(32, 32, 0xFF808070u));
}
