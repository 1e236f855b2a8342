#include "tests/support/sample_tweaks.h"

namespace testsupport {

std::string sampleTweakValues() {
    return "// The stage cameras and the stage hero, for the sample's box figures\n"
           "#define inventory_camera_x -3\n"
           "#define inventory_camera_y -190\n"
           "#define inventory_human_z -70\n"
           "#define stats_camera_x -3\n"
           "#define stats_camera_y -190\n";
}

} // namespace testsupport
