#include "tests/support/sample_tweaks.h"

namespace testsupport {

std::string sampleTweakValues() {
    return "// The stage hero, for the sample's box figures: further from the stage camera\n"
           "#define inventory_human_x 46\n"
           "#define inventory_human_y1 111\n"
           "#define inventory_human_z -70\n";
}

} // namespace testsupport
