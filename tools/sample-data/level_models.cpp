// A small skinned model with a looping clip in the sample level's lump: a two-part box on two
// bones, its upper bone swaying back and forth every two seconds. The level's objects place it
// as scenery (a "UserParamProp" with "anim").
#include "tests/support/anm_cue_builder.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_script.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"

namespace {

std::vector<uint8_t> swayClip() {
    testsupport::AnmCueDesc desc;
    desc.length = 120;
    desc.bones.resize(2);
    testsupport::AnmBoneDesc& upper = desc.bones[1];
    upper.depth = 1;
    upper.position = {0, 0, 512}; // 8 units above the root
    // About 0.1 of a quaternion unit about x each way: turning out, back through the middle
    // and out the other way, then home.
    upper.rotationSlopes = {{0, {0, 440, 0, 0}}, {30, {0, -440, 0, 0}}, {90, {0, 440, 0, 0}}};
    return testsupport::buildAnmCue(desc);
}

} // namespace

KRUX_SAMPLE_LUMP(level_models, testsupport::kSampleLevelLump) {
    lump.add("sample_box.vif", testsupport::skinnedBoxModel().build());
    lump.add("sample_box.tex", testsupport::plainImageRecord(16, 16));
    lump.add("sample_box_sway.anm", swayClip());
}
