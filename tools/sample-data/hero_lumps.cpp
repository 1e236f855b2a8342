// The heroes' class lumps ("human.lmp", "elf.lmp", "dwarf.lmp", "morva.lmp") with what the
// inventory stage shows of each class: its preview model and its idle clips.
#include "tests/support/hero_lump_builder.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_tweaks.h"

namespace {

// Each class a box figure of its own height and colour (red in the low byte).
testsupport::HeroLumpDesc heroFigure(int height, uint32_t colour) {
    testsupport::HeroLumpDesc d;
    d.entries.figureHeight = height;
    d.entries.figureColour = colour;
    return d;
}

} // namespace

KRUX_SAMPLE_LUMP(human_hero, "human.lmp") { lump = testsupport::heroPreviewLump(0, heroFigure(testsupport::kSampleHeroHeights[0], 0xFFD0A040u)); }
KRUX_SAMPLE_LUMP(elf_hero, "elf.lmp") { lump = testsupport::heroPreviewLump(1, heroFigure(testsupport::kSampleHeroHeights[1], 0xFF40C060u)); }
KRUX_SAMPLE_LUMP(dwarf_hero, "dwarf.lmp") { lump = testsupport::heroPreviewLump(2, heroFigure(testsupport::kSampleHeroHeights[2], 0xFFD04020u)); }
KRUX_SAMPLE_LUMP(morva_hero, "morva.lmp") { lump = testsupport::heroPreviewLump(3, heroFigure(testsupport::kSampleHeroHeights[3], 0xFFC040C0u)); }
