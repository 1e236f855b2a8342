// The creature classes' lumps: cube-part models with their variant tables, solid textures and
// plain clips long enough for every marker the classes write.
#include "creatures/bugbear.h"
#include "creatures/gnoll.h"
#include "creatures/umberhulk.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/sample_lumps.h"

namespace {

testsupport::CreatureLumpDesc sampleCreature() {
    testsupport::CreatureLumpDesc d;
    d.hiddenMask = ~uint64_t(1);  // optional parts show only through the variants
    d.clipLengths = {{"death.anm", 240}, {"death2.anm", 120}, {"atack2.anm", 120}};
    return d;
}

void addClassEntries(testsupport::LumpBuilder& lump, AssetTable* table) {
    testsupport::addCreatureEntries(lump, table, sampleCreature());
}

} // namespace

KRUX_SAMPLE_LUMP(bugbear, "bugbear.lmp") { addClassEntries(lump, BugBear::classAssets()); }
KRUX_SAMPLE_LUMP(gnoll, "gnoll.lmp") { addClassEntries(lump, Gnoll::classAssets()); }
KRUX_SAMPLE_LUMP(umberhulk, "uhulk.lmp") { addClassEntries(lump, Umberhulk::classAssets()); }
