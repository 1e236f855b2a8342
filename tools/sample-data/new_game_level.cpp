// The level a new game starts in, "cuttown" (res/cuttown.gob): a walled yard of 800 x 960 units
// a person can play. Its floor of flagstones is drawn and walked at two heights: the lower
// yard at 0, a ramp up to a grassy terrace at 40 along the north wall, and a pool sunk to -40
// in the south-east corner with water standing at -10. The hero starts 260 units in from the
// south wall (the camera first looks on from the south-east, about 165 units off each way,
// and stands within the yard), facing north-west, the way the camera first looks (forward is north-west): a chest straight
// ahead, a save crystal to its right with gold on the way, a healing potion past them, two
// barrels to the east, a sign (a trigger with a message) east of the start, and a bugbear, a
// gnoll and an umberhulk on the terrace, with a wolf lying at its east end (it rises when it
// sees a hero) and a zombie buried in it (it climbs out when a hero comes within 150).
// The yard is peaceful (heroes may not attack in "cuttown"), so the terrace is a pen: a low
// wall runs along its edge at the top of the ramp, its samples holding the wall bit, which
// stops creatures and their sight alike, so that a hero in the yard is never set upon. Its
// one way through is a gate (a swinging door) above the ramp's east end, opened by the lever
// at the ramp's foot. A row of powder kegs, each within a blast of the next, runs from beside
// the chest up the ramp and over the wall to a group around the bugbear's corner of the
// terrace, so that a hero who lights the first one and steps away brings the bugbear down.
// Steps drawn on the west wall, left of the chest, take a hero who walks onto them down into
// the cellar (cellar_level.cpp), where heroes fight; a hero coming back up starts beside them.
// Steps on the east wall lead to the halls (halls_level.cpp), the way to every other sample
// level.
#include "tests/support/files.h"
#include "tests/support/gob_builder.h"
#include "tests/support/level_builder.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/registry.h"
#include "tests/support/sample_texts.h"
#include "tests/support/uni_builder.h"
#include "tests/support/world_builder.h"
#include "tools/sample-data/drawn_level.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace sampledata;

constexpr float kTile = 160;
constexpr int kTiles = 5;       // across
constexpr int kRows = 6;        // south to north
constexpr float kLength = kTile * kRows;
// Everything but the pool stands a tile north of the south wall: an open row of flagstones
// before the start, where the camera first stands.
constexpr float kSouth = kTile;
constexpr int kTerrace = 40;    // the terrace's height, tile row 5
constexpr int kPoolFloor = -40; // the pool's floor, tile (4, 0)
constexpr float kWaterLevel = -10;
constexpr float kWallHeight = 100;
// The terrace's wall: a line of wall samples along the terrace's first row, but for the gate,
// whose part (a 96-unit square, a wall while shut) stands across it.
constexpr float kPenWallY = kSouth + 640;
constexpr float kGateX = 600;
constexpr float kGateHalf = 48;
constexpr float kPenWallTop = kTerrace + 26; // drawn low, so that the terrace stays in view

bool onPenWall(float x, float y) { return y == kPenWallY && std::fabs(x - kGateX) >= kGateHalf; }

// The height of the ground at a sample (local column c, row r) of tile (tx, ty).
int groundHeight(int tx, int ty, int r) {
    if (tx == 4 && ty == 0) return 0; // the pool tile keeps its depth in its base
    if (ty == 5) return kTerrace;
    if (ty == 4) return kTerrace * r / 40; // the ramp rises northwards over the tile's 40 rows
    return 0;
}

struct Images {
    int stone, lawn, brick, pool, steps;
};

std::vector<uint8_t> yardWorld() {
    testsupport::WorldBuilder world;
    Images img{world.addImage(flagstones()), world.addImage(grass()), world.addImage(bricks()),
               world.addImage(mud()), world.addImage(cellarSteps())};

    for (int ty = 0; ty < kRows; ++ty)
        for (int tx = 0; tx < kTiles; ++tx) {
            const float x0 = tx * kTile, y0 = ty * kTile, x1 = x0 + kTile, y1 = y0 + kTile;
            const bool pool = tx == 4 && ty == 0;
            testsupport::WorldTile t = testsupport::flatTile(x0, y0, x1, y1, 0, pool ? kPoolFloor : 0);
            t.flags = 0x4; // holds walls: the yard's outer samples
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c) {
                    const bool outer = (tx == 0 && c == 0) || (tx == kTiles - 1 && c == t.columns - 1) ||
                                       (ty == 0 && r == 0) || (ty == kRows - 1 && r == t.rows - 1);
                    const bool pen = onPenWall(x0 + 4.0f * float(c), y0 + 4.0f * float(r));
                    t.at(c, r) = testsupport::heightSample(groundHeight(tx, ty, r), outer || pen ? 1 : 0);
                }
            world.addTile(t);

            // The drawn floor.
            const float z0 = pool ? float(kPoolFloor) : float(groundHeight(tx, ty, 0));
            const float z1 = pool ? float(kPoolFloor) : ty == 4 ? float(kTerrace) : z0;
            const float a[3] = {x0, y0, z0}, b[3] = {x1, y0, z0}, c[3] = {x0, y1, z1}, d[3] = {x1, y1, z1};
            addQuad(world, pool ? img.pool : ty == 5 ? img.lawn : img.stone, a, b, c, d);
        }
    // The pool's inner sides.
    addWall(world, img.brick, 640, 0, 640, 160, float(kPoolFloor), 0);
    addWall(world, img.brick, 640, 160, 800, 160, float(kPoolFloor), 0);
    // The outer walls, a face a tile, from below the lowest floor to above the terrace.
    for (int i = 0; i < kTiles; ++i) {
        const float s0 = i * kTile, s1 = s0 + kTile;
        addWall(world, img.brick, s0, 0, s1, 0, float(kPoolFloor), kWallHeight);
        addWall(world, img.brick, s0, kLength, s1, kLength, 0, kTerrace + kWallHeight);
    }
    for (int i = 0; i < kRows; ++i) {
        const float s0 = i * kTile, s1 = s0 + kTile;
        addWall(world, img.brick, 0, s0, 0, s1, 0, kTerrace + kWallHeight);
        addWall(world, img.brick, 800, s0, 800, s1, float(kPoolFloor), kTerrace + kWallHeight);
    }
    // The terrace's wall, a face each way over the samples' four units and a top, left and
    // right of the gate.
    for (const auto& [from, to] : {std::pair{0.0f, kGateX - kGateHalf}, std::pair{kGateX + kGateHalf, 800.0f}}) {
        for (const float side : {kPenWallY, kPenWallY + 4}) {
            addWall(world, img.brick, from, side, to, side, kTerrace - 4, kPenWallTop);
            addWall(world, img.brick, to, side, from, side, kTerrace - 4, kPenWallTop);
        }
        const float a[3] = {from, kPenWallY, kPenWallTop}, b[3] = {to, kPenWallY, kPenWallTop},
                    c[3] = {from, kPenWallY + 4, kPenWallTop}, d[3] = {to, kPenWallY + 4, kPenWallTop};
        addQuad(world, img.brick, a, b, c, d);
    }
    for (const float end : {kGateX - kGateHalf, kGateX + kGateHalf}) {
        addWall(world, img.brick, end, kPenWallY, end, kPenWallY + 4, kTerrace - 4, kPenWallTop);
        addWall(world, img.brick, end, kPenWallY + 4, end, kPenWallY, kTerrace - 4, kPenWallTop);
    }
    // The steps down to the cellar, drawn on the west wall by the chest.
    addWall(world, img.steps, 1, kSouth + 120, 1, kSouth + 40, 0, 90);
    // The steps to the halls, on the east wall.
    addWall(world, img.steps, 799, kSouth + 300, 799, kSouth + 380, 0, 90);
    // The water: its box's lowest z is the surface.
    testsupport::WorldObjectDesc water;
    water.kind = testsupport::WorldObjectDesc::Water;
    water.boxMin[0] = 644, water.boxMin[1] = 4, water.boxMin[2] = kWaterLevel;
    water.boxMax[0] = 796, water.boxMax[1] = 156, water.boxMax[2] = kWaterLevel + 4;
    world.addObject(water);
    // The gate's part (the swinging door of the level objects below): its tile is a wall while
    // shut.
    world.addPartAt(kGateX, kPenWallY, 0, 60, 1);

    // Creatures find their way on 24-unit cells (cell (c, r) centred on ((c + 1) x 24,
    // (r + 1) x 24)); the pool is not walked, nor the terrace's wall but at the gate.
    std::vector<std::string> map;
    for (int row = 0; row < 40; ++row) {
        std::string line;
        for (int column = 0; column < 33; ++column) {
            const float x = float(column + 1) * 24, y = float(row + 1) * 24;
            const bool pool = column >= 27 && row <= 6;
            const bool wall = y - 12 <= kPenWallY && y + 12 > kPenWallY && std::fabs(x - kGateX) >= kGateHalf - 12;
            line += pool || wall ? '#' : '.';
        }
        map.push_back(line);
    }
    world.navigation(1, 1, map);
    world.shadow(0, 0, 64, 64, true);
    world.layoutAutomap(); // the map of the room as built
    return world.build().bytes;
}

std::vector<uint8_t> yardObjects() {
    testsupport::ObjectBlockBuilder b;
    addLevelLights(b.record(placed("Player1", 420, kSouth + 100, 0, 24576, {"default=1"})))
        .record(placed("Player1", 90, kSouth + 80, 0, 0, {"from=cellar1"}))
        .record(placed("Trigger", 530, kSouth + 60, 0, 0, {"w=60", "h=60", "t=#yardSign"}))
        .record(placed("Trigger", 0, kSouth + 130, 0, 0, {"w=50", "h=90", "t=+cellar1"}))
        .record(placed("Player1", 550, kSouth + 340, 0, -32768, {"from=halls"}))
        .record(placed("Trigger", 750, kSouth + 380, 0, 0, {"w=50", "h=80", "t=+halls"}))
        .record(placed("Chest", 340, kSouth + 180, 0, -8192, {"gold=3"}))
        .record(placed("SaveCrystal", 450, kSouth + 230, 0, 0))
        .record(placed("Gold", 395, kSouth + 185, 0, 0, {"gold=2"}))
        .record(placed("ItemProp", 300, kSouth + 330, 0, 0, {"item=healingpotion"}))
        .record(placed("Barrel", 560, kSouth + 200, 0, 0))
        .record(placed("Barrel", 600, kSouth + 240, 0, 0))
        .record(placed("Lever", 520, kSouth + 450, 0, 16384, {"action=*yardDoor"}))
        .record(placed("DoorSwing", kGateX, kPenWallY, 0, 0, {"callName=yardDoor"}))
        .record(placed("BugBear", 100, kSouth + 700, float(kTerrace), -8192))
        .record(placed("Gnoll", 300, kSouth + 740, float(kTerrace), -16384, {"type=1"}))
        .record(placed("Umberhulk", 720, kSouth + 720, float(kTerrace), -24576))
        .record(placed("Wolf", 640, kSouth + 780, float(kTerrace), 16384, {"start=1"}))
        .record(placed("Zombie", 480, kSouth + 740, float(kTerrace), -16384, {"buried=1"}))
        .record(placed("PowderKeg", 315, kSouth + 110, 0, 0))
        .record(placed("PowderKeg", 260, kSouth + 250, 0, 0))
        .record(placed("PowderKeg", 200, kSouth + 390, 0, 0))
        .record(placed("PowderKeg", 120, kSouth + 520, 0, 0))
        .record(placed("PowderKeg", 90, kSouth + 600, 30, 0))  // below the wall: the blast goes over it
        .record(placed("PowderKeg", 60, kSouth + 670, float(kTerrace), 0))
        .record(placed("PowderKeg", 55, kSouth + 705, float(kTerrace), 0))
        .record(placed("PowderKeg", 25, kSouth + 690, float(kTerrace), 0))
        .record(placed("PowderKeg", 75, kSouth + 750, float(kTerrace), 0));
    return b.build();
}

// The sign's text, English, and in the other languages with the language's name in front.
std::vector<std::pair<std::string, std::vector<uint8_t>>> yardTexts() {
    const std::string sign = "The sample yard: open the chest, save at the crystal; the steps by the west wall lead "
                             "down to the cellar, where heroes fight.";
    const std::pair<const char*, const char*> languages[] = {
        {"", ""}, {"_ge", "German: "}, {"_fr", "French: "}, {"_sp", "Spanish: "}, {"_it", "Italian: "}, {"_ja", "Japanese: "}};
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (const auto& [suffix, prefix] : languages) {
        testsupport::UniBuilder uni;
        uni.add("yardSign", std::string(prefix) + sign);
        entries.push_back({std::string("cuttown") + suffix + ".uni", uni.build()});
    }
    return entries;
}

} // namespace

KRUX_SAMPLE_DATA(new_game_level) {
    testsupport::LumpEntries extra = yardTexts();
    extra.push_back({"objects.ob", yardObjects()});
    testsupport::writeFile(installFolder / "res" / "cuttown.gob", testsupport::levelGob("cuttown", yardWorld(), extra));
}
