#pragma once
// A hero class's lump ("human.lmp", "elf.lmp", "dwarf.lmp", "morva.lmp") from the class's
// asset table: hair, the body model with the hands (attachments 0 and 1), five more
// attachment points (7 to 11) and a point stream, the death clip, the second idles and every
// style clip. Knobs: the creature lump's (clip lengths, missing entries, short clips), the
// body's points and attachments.
#include "tests/support/creature_lump_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/vif_builder.h"

#include <vector>

namespace testsupport {

struct HeroLumpDesc {
    CreatureLumpDesc entries;
    // Twelve attachment points on bone 0: the hands 0 (right) and 1 (left) ahead of the
    // chest, the others spread over the body.
    std::vector<VifAttachment> bodyAttachments = defaultAttachments();
    // Eight body points of size 40 up the body.
    std::vector<VifPoint> bodyPoints = defaultPoints();

    static std::vector<VifAttachment> defaultAttachments();
    static std::vector<VifPoint> defaultPoints();
};

// The body model alone. With a figure (entries.figureHeight) the body is that figure, the
// hands (attachments 0 and 1) in its hands on the arms' bones.
std::vector<uint8_t> heroBodyModel(const HeroLumpDesc& desc = {});
// With a figure: the hair, a cap skinned to the figure's head (attach index -1).
std::vector<uint8_t> heroHairModel(const HeroLumpDesc& desc);
LumpBuilder heroLump(int heroClass, const HeroLumpDesc& desc = {});
// The same with what the inventory stage shows of the class: its preview model ("man.vif",
// "elf.vif", "dwarf.vif", "morvan.vif": the builder's skinned box, with its texture) and its idle clips by weapon stance,
// each of its own length (the stance's clip lengths differ, so a test can tell them apart).
// With a figure the preview is the figure body itself, and its idles move it.
LumpBuilder heroPreviewLump(int heroClass, const HeroLumpDesc& desc = {});
// The sample installation's hero of a class (0 to 3): a box figure of the class's height
// (kSampleHeroHeights) and colour, its face of a skin colour.
HeroLumpDesc sampleHeroLumpDesc(int heroClass);
// The idle clip lengths heroPreviewLump gives ("dhs_idleb.anm" 41, "dha_idleb.anm" 42,
// "l_idleb.anm" 43, "nw_idleb.anm" 44, "b_idlea.anm" 45, "ohw_idlea.anm" 46, "mv_idle1.anm" 47).
int32_t previewIdleLength(const char* clipName);

} // namespace testsupport
