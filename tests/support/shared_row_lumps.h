#pragma once
// Lumps with rows that share an earlier entry's data, for the lump release tests and the
// lump fuzz targets' seeds. In each, one entry (the owner, "a.<ext>" or a dropped name) is
// followed by a row of every kind the lump manager releases or binds sharing its data
// ("b.fnt", "c.tex", "d.etex", "e.uni", "f.vif", "g.world", "h.anm"), then by a 32-bit
// texture "z.tex" of its own. All of them pass the lump check.
#include "tests/support/lump_builder.h"

#include <string>
#include <vector>

namespace testsupport {

struct SharedRowLump {
    std::string name;  // what the owner is, for a test case or a seed file
    LumpBuilder lump;
};

// The sound the "animation" owner's clip names (no lump here holds it).
inline constexpr const char* kSharedClipSound = "shared_clip.wav";

// The released and bound kinds, as shared rows name them.
std::vector<std::string> sharedRowExtensions();

// An owner of each kind: a 32-bit and an 8-bit texture, a plain image record and plain data
// whose word at 16 points far outside the lump (read as a font, its texture record), a font,
// a world block, texts, a model, an environment texture, an animation clip naming one sound.
std::vector<SharedRowLump> sharedRowLumps();

// Owners the fix-up drops (a "pal_" texture; a text of French while English is current), each
// with rows sharing its data.
std::vector<SharedRowLump> droppedOwnerLumps();

} // namespace testsupport
