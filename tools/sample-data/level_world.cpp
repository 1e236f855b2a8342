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
// hero walks off into the void. The level's creatures stand in two pens walled off from the
// start, so that a hero in the tutorial is not set upon: the beasts south-west (west of x -160,
// south of y -80) and the bugbear, gnoll, umberhulk, kobolds, drow, golems and ghost east of
// x 360. A pen's walls stand high as well as holding the wall bit, so that no creature sees
// over them.
constexpr float kTile = 160;
constexpr int kWest = -8, kEast = 8, kSouth = -7, kNorth = 5;
constexpr float kWallHeight = 120;

// A wall along a line of samples: x = at (vertical) or y = at, from `from` to `to` along it.
struct PenWall {
    bool vertical;
    float at, from, to;
};
constexpr PenWall kPenWalls[] = {{true, -160, kSouth * kTile, -80},
                                 {false, -80, kWest * kTile, -160},
                                 {true, 360, kSouth * kTile, kNorth * kTile}};

bool onPenWall(float x, float y) {
    for (const PenWall& w : kPenWalls) {
        const float across = w.vertical ? x : y, along = w.vertical ? y : x;
        if (across == w.at && along >= w.from && along < w.to) return true;
    }
    return false;
}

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
                    const bool pen = onPenWall(x0 + 4.0f * float(c), y0 + 4.0f * float(r));
                    t.at(c, r) = testsupport::heightSample(pen ? int(kWallHeight) : 0, outer || pen ? 1 : 0);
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
    // The pens' walls, a face each way, over the samples' four units.
    for (const PenWall& w : kPenWalls)
        for (const float side : {w.at, w.at + 4}) {
            if (w.vertical) {
                addWall(world, brick, side, w.from, side, w.to, 0, kWallHeight);
                addWall(world, brick, side, w.to, side, w.from, 0, kWallHeight);
            } else {
                addWall(world, brick, w.from, side, w.to, side, 0, kWallHeight);
                addWall(world, brick, w.to, side, w.from, side, 0, kWallHeight);
            }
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
