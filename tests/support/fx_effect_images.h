#pragma once
// The effect images of "fx.lmp" as ".tex" records: the particle textures "particletex.tex"
// and "particletex1.tex" to "particletex9.tex" (a white dot, opaque in the middle and fading
// to its edge), the ribbon texture "trail.tex" (three rows of 16 texels: white, opaque
// across the middle of each row) and the decal atlas "floorsprite.tex" (256 x 128, each of
// the 11 cells one opaque colour inside a transparent one-texel border).
#include "tests/support/lump_builder.h"

#include <cstdint>
#include <vector>

namespace testsupport {

inline constexpr int16_t kParticleImageSide = 16;
inline constexpr int16_t kTrailImageWidth = 32, kTrailImageHeight = 48;
inline constexpr int16_t kFloorAtlasWidth = 256, kFloorAtlasHeight = 128;

std::vector<uint8_t> particleDotImage();
std::vector<uint8_t> trailImage();
// The colour of each atlas cell, red in the low byte.
uint32_t floorAtlasColour(int kind);
std::vector<uint8_t> floorAtlasImage();

// The glow textures "halo1.tex", "halo2.tex" and "wisphalo.tex" (white dots like the
// particles), "cylinder.tex" (a blue-white gradient) and the gore textures "gutchunks.tex"
// (red) and "gutchunks_yellow.tex", with the models "cylinder.vif" (one part) and
// "gutchunks.vif" (three small parts): what the effect objects draw.
void addFxEffectObjectAssets(LumpBuilder& lump);

// Adds the images to an "fx.lmp" being built: the particle textures of the groups whose bit
// is set in `particleGroups` (bit 0 for "particletex.tex"), the trail and the atlas.
void addFxEffectImages(LumpBuilder& lump, uint32_t particleGroups = 0x3FF);

} // namespace testsupport
