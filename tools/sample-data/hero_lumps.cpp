// The heroes' class lumps ("human.lmp", "elf.lmp", "dwarf.lmp", "morva.lmp") with what the
// inventory stage shows of each class: its preview model and its idle clips.
#include "tests/support/hero_lump_builder.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(human_hero, "human.lmp") { lump = testsupport::heroPreviewLump(0, testsupport::sampleHeroLumpDesc(0)); }
KRUX_SAMPLE_LUMP(elf_hero, "elf.lmp") { lump = testsupport::heroPreviewLump(1, testsupport::sampleHeroLumpDesc(1)); }
KRUX_SAMPLE_LUMP(dwarf_hero, "dwarf.lmp") { lump = testsupport::heroPreviewLump(2, testsupport::sampleHeroLumpDesc(2)); }
KRUX_SAMPLE_LUMP(morva_hero, "morva.lmp") { lump = testsupport::heroPreviewLump(3, testsupport::sampleHeroLumpDesc(3)); }
