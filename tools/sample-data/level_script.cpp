// The sample level's script and the bartender's conversation.
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_script.h"

KRUX_SAMPLE_LUMP(level_script, testsupport::kSampleLevelLump) {
    lump.add("script.scr", testsupport::sampleLevelScript());
    lump.add("gorm.dlg", testsupport::sampleBartenderDialog());
}
