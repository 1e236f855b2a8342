// The sample level's cut scene "intro": two seconds of camera flight around the start point
// with two subtitle lines, a letterbox and an actor turning on the spot; the level script's
// public function "playIntro" starts it.
#include "tests/support/cut_builder.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_script.h"
#include "tests/support/uni_builder.h"

KRUX_SAMPLE_LUMP(cut_scene, testsupport::kSampleLevelLump) {
    testsupport::CutBuilder cut;
    cut.flags(0x06)
        .subtitles("intro1")
        .actor("Player", 0, 0, 0, 0, 1)
        .camera(0.5f, 0, 300, -300, 250)
        .camera(0.5f, 3, 0)
        .command(0.5f, 0)
        .camera(1.5f, 0, -300, -300, 250)
        .command(1.5f, 0)
        .command(2.5f, 1);
    lump.add("intro.cut", cut.build());
    lump.add("tutor_cut.uni", testsupport::UniBuilder()
                                  .add("intro1", "The mine camp lies quiet.")
                                  .add("intro2", "Too quiet.")
                                  .build());
}
