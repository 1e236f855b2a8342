#pragma once
// A level's automap image drawn from the level's own layout, so that the map matches the
// level: floor where a floor tile lies (lighter the higher it stands), walls where a sample
// holds the wall bit, and nothing (transparent) elsewhere. The image is laid out as the
// automap reads it: its centre at the midpoint of the box of the world objects' horizontal
// bounds together with the origin, 0.12 map pixels a world unit, rows growing as world y
// falls. A whole number of 32-pixel cells a side (at most 32, within the 33 the explored map
// holds), 32-bit and blended.
#include <cstdint>
#include <vector>

namespace testsupport {

struct WorldTile;
struct WorldObjectDesc;

inline constexpr float kAutomapPixelsPerUnit = 0.12f;
// Texels (red, green, blue, alpha) of the drawn image: a blue floor and yellow walls, so that
// the map (drawn at 0.4 of its texels) stands out from the grey and brown of the levels.
inline constexpr uint8_t kAutomapFloor[4] = {80, 130, 220, 255};
inline constexpr uint8_t kAutomapWall[4] = {255, 235, 140, 255};

std::vector<uint8_t> layoutAutomapImage(const std::vector<WorldTile>& tiles,
                                        const std::vector<WorldObjectDesc>& objects);

} // namespace testsupport
