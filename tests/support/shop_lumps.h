#pragma once
// The tavern shop's own lumps: "shop.lmp" (the keeper's back room with the shop's sign, and the
// shop's two sounds) and "raroriv.lmp" (the keeper, a figure in an apron, with his hair and
// his idle), and the counter "front.tex" of "inventry.lmp" that stands in front of him.
#include "tests/support/lump_builder.h"

#include <cstdint>
#include <vector>

namespace testsupport {

// The back room fills the keeper's half right of x 358; the counter its lower part from
// (345, 255) to the layout's corner.
inline constexpr int16_t kShopBackWidth = 282, kShopBackHeight = 480;
inline constexpr int16_t kShopCounterWidth = 295, kShopCounterHeight = 225;
// The sign board on the back room, in its texels: "SHOP" in dark letters on a light board, left
// of the stage's column (574, 216 texels in).
inline constexpr int16_t kShopSignX0 = 14, kShopSignY0 = 18, kShopSignX1 = 200, kShopSignY1 = 74;
inline constexpr uint32_t kShopSignColour = 0xFFA8D8ECu; // red in the low byte
// The keeper's figure: its height in units and its colour (red in the low byte).
inline constexpr int kShopKeeperHeight = 56;
inline constexpr uint32_t kShopKeeperColour = 0xFF3070B0u;

LumpBuilder shopLump();
LumpBuilder rarorivLump();
std::vector<uint8_t> shopCounterTexture();

} // namespace testsupport
