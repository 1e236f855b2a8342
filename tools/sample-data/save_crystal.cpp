// "crystal.lmp": the save crystal's book (a model, its texture and its opening animation).
#include "tests/support/anm_cue_builder.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"

KRUX_SAMPLE_LUMP(save_crystal, "crystal.lmp") {
    lump.add("book.vif", testsupport::VifBuilder().cubePart(-12, 12).build());
    lump.add("book.tex", testsupport::solidTexImage(32, 32, 0xFF7050B0u));
    testsupport::AnmCueDesc open;
    open.length = 45;
    lump.add("bookopen.anm", testsupport::buildAnmCue(open));
}
