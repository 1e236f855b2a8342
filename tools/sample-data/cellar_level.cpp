// The sample cellar, "cellar1" (res/cellar1.gob), where the hero fights: steps by the yard's
// west wall lead down into it. A brick-walled vault of 800 x 800 units with a flagstone floor,
// played along its diagonal: the hero comes in towards the south-east corner, 240 units in from
// its walls (the camera first looks on from the south-east, about 165 units off each way, and
// stands within the vault), facing north-west, the way the camera looks, and finds a flaming long sword and a wooden shield there (a one-shot
// trigger runs the level script's "armHero", which gives both equipped: the sword burns while
// an enemy is near, the shield sits in the off hand). A bugbear stands 320 units ahead, facing the
// hero, so it is seen as it comes; past it lie gold and a save crystal towards the north-west
// corner. Steps on the east wall lead back up to the yard. The cellar is not peaceful: heroes
// attack here.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/registry.h"
#include "tests/support/sample_script.h"
#include "tests/support/world_builder.h"
#include "tools/sample-data/drawn_level.h"

#include <string>
#include <vector>

namespace {

using namespace sampledata;

constexpr float kTile = 160;
constexpr int kColumns = 5, kRows = 5;
constexpr float kWidth = kTile * kColumns, kLength = kTile * kRows;
constexpr float kWallHeight = 120;
// Everything stands a tile north of the south wall: an open row before the start, where the
// camera first stands. The east wall stands a tile further off for the same reason.
constexpr float kSouth = kTile;

std::vector<uint8_t> cellarWorld() {
    testsupport::WorldBuilder world;
    const int stone = world.addImage(flagstones()), brick = world.addImage(bricks()), stair = world.addImage(cellarSteps());
    for (int ty = 0; ty < kRows; ++ty)
        for (int tx = 0; tx < kColumns; ++tx) {
            const float x0 = tx * kTile, y0 = ty * kTile, x1 = x0 + kTile, y1 = y0 + kTile;
            testsupport::WorldTile t = testsupport::flatTile(x0, y0, x1, y1, 0);
            t.flags = 0x4; // holds walls: the vault's outer samples
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c) {
                    const bool outer = (tx == 0 && c == 0) || (tx == kColumns - 1 && c == t.columns - 1) ||
                                       (ty == 0 && r == 0) || (ty == kRows - 1 && r == t.rows - 1);
                    t.at(c, r) = testsupport::heightSample(0, outer ? 1 : 0);
                }
            world.addTile(t);
            const float a[3] = {x0, y0, 0}, b[3] = {x1, y0, 0}, c[3] = {x0, y1, 0}, d[3] = {x1, y1, 0};
            addQuad(world, stone, a, b, c, d);
        }
    for (int i = 0; i < kColumns; ++i) {
        const float s0 = i * kTile, s1 = s0 + kTile;
        addWall(world, brick, s0, 0, s1, 0, 0, kWallHeight);
        addWall(world, brick, s0, kLength, s1, kLength, 0, kWallHeight);
    }
    for (int i = 0; i < kRows; ++i) {
        const float s0 = i * kTile, s1 = s0 + kTile;
        addWall(world, brick, 0, s0, 0, s1, 0, kWallHeight);
        addWall(world, brick, kWidth, s0, kWidth, s1, 0, kWallHeight);
    }
    // The steps up to the yard, drawn on the east wall near the start.
    addWall(world, stair, kWidth - 1, kSouth + 160, kWidth - 1, kSouth + 230, 0, 90);

    // Creatures find their way on 24-unit cells.
    std::vector<std::string> map(34, std::string(34, '.'));
    world.navigation(1, 1, map);
    world.shadow(0, 0, 64, 64, true); // whole 16 x 16 blocks
    world.layoutAutomap(); // the map of the room as built
    return world.build().bytes;
}

std::vector<uint8_t> cellarObjects() {
    testsupport::ObjectBlockBuilder b;
    addLevelLights(b.record(placed("Player1", 560, kSouth + 80, 0, 24576, {"default=1"})))
        // The arms, once: the trigger's rectangle holds the start point and its holder.
        .record(placed("Trigger", 500, kSouth + 140, 0, 0, {"w=120", "h=120"}))
        .record(placed("TriggerParams", 600, kSouth + 40, 0, 0, {"action=armHero", "onOnly=1"}))
        .record(placed("BugBear", 330, kSouth + 310, 0, -8192))
        .record(placed("Gold", 240, kSouth + 400, 0, 0, {"gold=5"}))
        .record(placed("SaveCrystal", 150, kSouth + 490, 0, 0))
        .record(placed("Trigger", kWidth - 40, kSouth + 230, 0, 0, {"w=40", "h=70", "t=+cuttown"}));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(cellar_level) {
    testsupport::LumpEntries extra = {{"objects.ob", cellarObjects()}, {"script.scr", testsupport::cellarLevelScript()}};
    testsupport::writeFile(installFolder / "res" / "cellar1.gob", testsupport::levelGob("cellar1", cellarWorld(), extra));
}
