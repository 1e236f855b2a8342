#include "tests/support/sample_tweaks.h"

namespace testsupport {

std::string sampleTweakValues() {
    // The stage cameras stay where the screens put them, so that the stage torch's flame burns
    // at its holder; the stage hero stands further off than the screens' own, so that the
    // sample's box figures show whole.
    return "// The stage hero, for the sample's box figures\n"
           "#define inventory_human_x 46\n"
           "#define inventory_human_y1 111\n"
           "#define inventory_human_z -70\n";
}

} // namespace testsupport
