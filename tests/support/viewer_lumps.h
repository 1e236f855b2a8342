#pragma once
// The animation viewer's default lump "orb.lmp": two models with their textures and three
// clips with sound events: "orb_spin.anm" (three events out of time order on two samples),
// "orb_many.anm" (kOrbManyEvents events, a table of more than 14,000 bytes, on 550 names),
// "orb_more.anm" (550 other names) and "orb_rest.anm" (100 more): 1,200 sample names in all,
// of which the copies (499 events a clip at most) use 1,100.
#include "tests/support/lump_builder.h"

namespace testsupport {

inline constexpr int kOrbManyEvents = 600;
inline constexpr int kOrbNamesPerClip = 550;
inline constexpr int kOrbRestNames = 100;
LumpBuilder orbLump();
// The same entries added to a lump being built (the sample installation's "orb.lmp" also
// holds the crypt orb's).
void addOrbViewerEntries(LumpBuilder& lump);

} // namespace testsupport
