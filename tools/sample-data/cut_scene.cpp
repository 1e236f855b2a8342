// The sample level's cut scene "intro" and its subtitle lines; the level script's public
// function "playIntro" starts it, which the script's "start" calls on a game's first entry.
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_script.h"

KRUX_SAMPLE_LUMP(cut_scene, testsupport::kSampleLevelLump) {
    lump.add(testsupport::kSampleIntroCut, testsupport::sampleIntroCut());
    lump.add(testsupport::kSampleCutTexts, testsupport::sampleCutTexts());
}
