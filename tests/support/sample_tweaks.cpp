#include "tests/support/sample_tweaks.h"

namespace testsupport {

std::string sampleTweakValues() {
    // The inventory's stage camera stays where the screen puts it, so that the stage torch's
    // flame burns at its holder; the stage hero stands further off than the screen's own, so
    // that the sample's box figures show whole, and to the right of the flame, so that it
    // burns beside the shortest hero's head rather than behind it. The level-up's camera stands
    // further back on the line from the inventory's camera through the flame's foot: the flame
    // stays at its holder while the hero, smaller, stands above the level-up's detail box.
    return "// The stage hero, for the sample's box figures\n"
           "#define inventory_human_x 51\n"
           "#define inventory_human_y1 111\n"
           "#define inventory_human_z -70\n"
           "// The level-up's stage camera, the hero above the detail box\n"
           "#define stats_camera_x -77\n"
           "#define stats_camera_y -574\n"
           "#define stats_camera_z -83\n";
}

} // namespace testsupport
