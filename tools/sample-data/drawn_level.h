#pragma once
// What the sample installation's hand-made levels share: 64 x 64 textures drawn by code
// (flagstones, grass, bricks, mud, and shades of their own), floor and wall quads, and object
// block records.
#include "tests/support/object_block_builder.h"
#include "tests/support/world_builder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sampledata {

// A 64 x 64 texture whose texel (x, y) has the RGB `shade` gives.
std::vector<uint8_t> drawnTexture(const std::function<uint32_t(int x, int y)>& shade);
// A little noise that stays the same from run to run, -8..8.
int grain(int x, int y, int seed);
// Packed RGB, each channel clamped to 0..255.
uint32_t rgb(int r, int g, int b);

// Grey-brown flagstones, four a side, with dark joints.
std::vector<uint8_t> flagstones();
// Short grass: greens with lighter blades.
std::vector<uint8_t> grass();
// Red bricks in courses of eight texels, every other course shifted by half a brick.
std::vector<uint8_t> bricks();
// Dark mud.
std::vector<uint8_t> mud();
// Steps going down into the dark, each band of eight texels darker than the one above.
std::vector<uint8_t> cellarSteps();

// A quad of the world's drawn geometry, with its box.
void addQuad(testsupport::WorldBuilder& world, int image, const float a[3], const float b[3], const float c[3],
             const float d[3]);
// A wall face from (x0, y0) to (x1, y1), standing from z0 to z1.
void addWall(testsupport::WorldBuilder& world, int image, float x0, float y0, float x1, float y1, float z0, float z1);

// A level object record.
testsupport::ObjectBlockRecord placed(const char* name, float x, float y, float z, int16_t heading,
                                      std::vector<std::optional<std::string>> params = {});
// The hand-made levels' lighting: an ambient light and a directional light with its direction
// marker, appended to the block.
testsupport::ObjectBlockBuilder& addLevelLights(testsupport::ObjectBlockBuilder& block);

} // namespace sampledata
