// The sample level's world entry and its level texture file "res/tutor.tex": the sample
// world's tiles and parts on a walled ground, its automap drawn from that layout.
#include "tests/support/files.h"
#include "tests/support/level_texture_builder.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_script.h"
#include "tests/support/tex_builder.h"
#include "tests/support/world_builder.h"
#include "tools/sample-data/drawn_level.h"

#include <cmath>

namespace {

using namespace sampledata;

// The ground round everything the level places, from the drow and golems in the east to the
// force field in the west and from the steam vent in the south to the guard in the north:
// 160-unit tiles of flagstones at height 0 (under the sample world's own tiles, whose higher
// ground stands on it), columns kWest .. kEast - 1 and rows kSouth .. kNorth - 1, with a wall
// round it (its outer samples hold the wall bit, and brick faces are drawn there) so that no
// hero walks off into the void.
constexpr float kTile = 160;
constexpr int kWest = -8, kEast = 8, kSouth = -7, kNorth = 5;
constexpr float kWallHeight = 120;

void addWalledGround(testsupport::WorldBuilder& world) {
    const int stone = world.addImage(flagstones()), brick = world.addImage(bricks());
    for (int ty = kSouth; ty < kNorth; ++ty)
        for (int tx = kWest; tx < kEast; ++tx) {
            const float x0 = float(tx) * kTile, y0 = float(ty) * kTile, x1 = x0 + kTile, y1 = y0 + kTile;
            testsupport::WorldTile t = testsupport::flatTile(x0, y0, x1, y1, 0);
            t.flags = 0x4; // holds walls: the outer samples
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c) {
                    const bool outer = (tx == kWest && c == 0) || (tx == kEast - 1 && c == t.columns - 1) ||
                                       (ty == kSouth && r == 0) || (ty == kNorth - 1 && r == t.rows - 1);
                    t.at(c, r) = testsupport::heightSample(0, outer ? 1 : 0);
                }
            world.addTile(t);
            const float a[3] = {x0, y0, 0}, b[3] = {x1, y0, 0}, c[3] = {x0, y1, 0}, d[3] = {x1, y1, 0};
            addQuad(world, stone, a, b, c, d);
        }
    const float west = float(kWest) * kTile, east = float(kEast) * kTile;
    const float south = float(kSouth) * kTile, north = float(kNorth) * kTile;
    for (int tx = kWest; tx < kEast; ++tx) {
        const float s0 = float(tx) * kTile, s1 = s0 + kTile;
        addWall(world, brick, s0, south, s1, south, 0, kWallHeight);
        addWall(world, brick, s0, north, s1, north, 0, kWallHeight);
    }
    for (int ty = kSouth; ty < kNorth; ++ty) {
        const float s0 = float(ty) * kTile, s1 = s0 + kTile;
        addWall(world, brick, west, s0, west, s1, 0, kWallHeight);
        addWall(world, brick, east, s0, east, s1, 0, kWallHeight);
    }
}

struct SampleLevel {
    std::vector<uint8_t> world, textures;
};

SampleLevel sampleLevel() {
    testsupport::LevelTextureBuilder textures;
    const int32_t first = textures.addList({testsupport::patternImage(64, 64, 1), testsupport::patternImage(100, 30, 2)});
    const int32_t second = textures.addList({testsupport::patternImage(32, 32, 3)});
    testsupport::WorldBuilder world = testsupport::sampleWorldBuilder();
    // Movable parts west of the start: a wall switch, a door whose floor tile is a wall while
    // it is shut, a small platform maze of 3 x 2 and a second wall switch (level_objects.cpp
    // places their props).
    world.addPartAt(-40, 0);
    world.addPartAt(-200, 0, 0, 40, 1);
    world.addPartGrid(-500, 300, 3, 2, 100);
    // A second wall switch that switches a force field off, far south-west of the start so
    // that the field's hum is not heard there.
    world.addPartAt(-1000, -900);
    world.textureLists(3, {{first, 1}, {second, 1}});
    addWalledGround(world);
    // The directional light reaches the whole ground: 12-unit cells in whole 16 x 16 blocks.
    const int cellX = int(std::floor(kWest * kTile / 12)), cellY = int(std::floor(kSouth * kTile / 12));
    const auto blocks = [](float to, int from) { return (int(std::ceil(to / 12)) - from + 15) / 16 * 16; };
    world.shadow(cellX, cellY, blocks(kEast * kTile, cellX), blocks(kNorth * kTile, cellY), true);
    world.layoutAutomap();
    return {world.build().bytes, textures.build()};
}

} // namespace

KRUX_SAMPLE_LUMP(level_world, testsupport::kSampleLevelLump) { lump.add("tutor.world", sampleLevel().world); }

KRUX_SAMPLE_DATA(level_textures) { testsupport::writeFile(installFolder / "res" / "tutor.tex", sampleLevel().textures); }
