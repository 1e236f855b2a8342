#pragma once
// The entries the level props read from their lumps, built from the model, texture and clip
// builders: a chest (the chest and four content parts with the variant table the contents
// pick, its opening clip), a breakable container (its whole model and a broken one in three
// pieces, both textures) and a decoration (model, texture and, for an animated one, its clip).
#include "tests/support/lump_builder.h"

#include <cstdint>
#include <string>

namespace testsupport {

// Parts: 0 the chest, 1 small gold, 2 more gold, 3 much gold, 4 the bomb (variant 3 shows
// the bomb and hides the lid part); attachment 0 on the lid for thrown items.
void addChestEntries(LumpBuilder& lump, const std::string& model, const std::string& texture,
                     const std::string& openClip, int32_t clipLength = 20);
// An empty broken model or texture name leaves that entry out (unbreakable containers).
void addContainerEntries(LumpBuilder& lump, const std::string& model, const std::string& texture,
                         const std::string& brokenModel, const std::string& brokenTexture,
                         int8_t halfSize = 10);
// An empty clip name leaves the clip out (static decorations).
void addDecorationEntries(LumpBuilder& lump, const std::string& model, const std::string& texture,
                          const std::string& clip = {}, int32_t clipLength = 60);

// A glass tube of "btube.lmp" or "gtube.lmp" ("blue" or "green"): "glasstube_<colour>.vif" (one
// drawable part) and its texture.
void addGlassTubeEntries(LumpBuilder& lump, const std::string& colour);
// The ice sheet of "icesheet.lmp": the standing sheet and the broken sheet's chunks model of
// `chunkParts` parts, with their textures.
void addIceSheetEntries(LumpBuilder& lump, int chunkParts);
// The signal fire's two tones of "dwarf_f.lmp": "lowboom.vag" and "whoomp.vag" (one second each).
inline constexpr double kLowBoomHertz = 220.0;
inline constexpr double kWhoompHertz = 880.0;
void addSignalFireTones(LumpBuilder& lump);

} // namespace testsupport
