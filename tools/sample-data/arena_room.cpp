// The sample boss arenas' room, door, starts, triggers and script pieces (arena_room.h).
#include "tools/sample-data/arena_room.h"

#include "tests/support/script_assembler.h"
#include "tests/support/world_builder.h"
#include "tools/sample-data/drawn_level.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace sampledata {

// Lays out look.tiles squared flat tiles of kArenaTile units, each with its floor quad, then one
// wall segment per tile on every side, the door, the navigation grid, the shadow area and the
// automap. Each image is added once and shared by index; tiles = 5 gives an 800-unit side.
std::vector<uint8_t> arenaWorld(const ArenaLook& look) {
    testsupport::WorldBuilder world;
    const int floor = world.addImage(look.floor), wall = world.addImage(look.wall), door = world.addImage(look.door);
    const int n = look.tiles;
    const float side = kArenaTile * float(n);
    for (int ty = 0; ty < n; ++ty)
        for (int tx = 0; tx < n; ++tx) {
            const float x0 = tx * kArenaTile, y0 = ty * kArenaTile, x1 = x0 + kArenaTile, y1 = y0 + kArenaTile;
            testsupport::WorldTile t = testsupport::flatTile(x0, y0, x1, y1, 0);
            t.flags = 0x4; // holds walls: the room's outer samples
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c) {
                    // Only border samples count: the first column of the west tiles, the last of
                    // the east, the first row of the south and the last of the north; interior
                    // tiles get none.
                    const bool outer = (tx == 0 && c == 0) || (tx == n - 1 && c == t.columns - 1) ||
                                       (ty == 0 && r == 0) || (ty == n - 1 && r == t.rows - 1);
                    t.at(c, r) = testsupport::heightSample(0, outer ? 1 : 0);
                }
            world.addTile(t);
            const float a[3] = {x0, y0, 0}, b[3] = {x1, y0, 0}, c[3] = {x0, y1, 0}, d[3] = {x1, y1, 0};
            addQuad(world, floor, a, b, c, d);
        }
    // y = 0 is the south wall and x = side the east wall, where the starts and the door sit.
    for (int i = 0; i < n; ++i) {
        const float s0 = i * kArenaTile, s1 = s0 + kArenaTile;
        addWall(world, wall, s0, 0, s1, 0, 0, look.wallHeight);
        addWall(world, wall, s0, side, s1, side, 0, look.wallHeight);
        addWall(world, wall, 0, s0, 0, s1, 0, look.wallHeight);
        addWall(world, wall, side, s0, side, s1, 0, look.wallHeight);
    }
    // The door to "halls", drawn on the east wall by the south-east corner.
    addWall(world, door, side - 1, 140, side - 1, 240, 0, 110);

    // Creatures find their way on 24-unit cells.
    const int cells = int(side / 24) + 2;
    // For side 800 this gives int(33.3) + 2 = 35 cells a row.
    std::vector<std::string> map(size_t(cells), std::string(size_t(cells), '.'));
    world.navigation(1, 1, map);
    // Rounds side / 20 up to a multiple of 16: side 800 gives (40 + 15) / 16 * 16 = 48.
    const int shadowCells = (int(side / 20) + 15) / 16 * 16; // whole 16 x 16 blocks
    world.shadow(0, 0, shadowCells, shadowCells, true);
    world.layoutAutomap(); // the map of the room as built
    return world.build().bytes;
}

// Positions are measured from the east and south walls, so they follow the room size. A trigger's
// placed point is its rectangle's north-west corner, reaching w east and h south. For tiles = 5
// the arming rectangle covers x 470..590 and y 200..330, with its holder at (575, 215); the door's
// covers x 760..800 and y 140..240.
testsupport::ObjectBlockBuilder& addArenaDoorAndStarts(testsupport::ObjectBlockBuilder& block, int tiles) {
    const float side = kArenaTile * float(tiles);
    return addLevelLights(block)
        // The starts stand far enough from the south and east walls that the camera, which
        // first looks on from the south-east, stands within the room.
        .record(placed("Player1", side - 260, 260, 0, 24576, {"default=1"}))
        .record(placed("Player1", side - 270, 285, 0, 24576, {"from=halls"}))
        // The arms, once: the trigger's rectangle holds both starts and its holder.
        .record(placed("Trigger", side - 330, 330, 0, 0, {"w=120", "h=130"}))
        .record(placed("TriggerParams", side - 225, 215, 0, 0, {"action=armHero", "onOnly=1"}))
        // The door: the holder in its rectangle is what the script shuts and opens.
        .record(placed("Trigger", side - 40, 240, 0, 0, {"w=40", "h=100", "t=+halls"}))
        .record(placed("TriggerParams", side - 20, 190, 0, 0, {"callName=arenaExit"}));
}

// For tiles = 5, southY = 340 and depth = 80, the rectangle sits at (40, 420) with w = 710 and h =
// 80, covering y 340..420; its holder at (700, 380) is far from the door's at (780, 190).
testsupport::ObjectBlockBuilder& addArenaStrip(testsupport::ObjectBlockBuilder& block, int tiles, float southY,
                                               float depth, const char* action) {
    const float side = kArenaTile * float(tiles);
    const std::string depthParam = "h=" + std::to_string(int(depth));
    const std::string widthParam = "w=" + std::to_string(int(side - 90));
    const std::string actionParam = std::string("action=") + action;
    return block.record(placed("Trigger", 40, southY + depth, 0, 0, {widthParam, depthParam}))
        // A trigger pairs with the first holder whose radius (24) reaches into its rectangle:
        // this one keeps clear of the door's.
        .record(placed("TriggerParams", side - 100, southY + depth / 2, 0, 0, {actionParam, "onOnly=1"}));
}

std::vector<uint8_t> arenaScript(const char* deadVar, const char* extra) {
    // A level a call: experience enough for the highest earned level, given once per level.
    std::string levels;
    // Each native call pushes its arguments, then their byte count (4 each), and STACK drops both,
    // here 8 bytes; these 39 calls fill armHero's second %s, before the heal.
    for (int i = 0; i < 39; ++i) levels += "PUSH.C 1000000000\n    PUSH.C 4\n    SYSREQ.C givePlayerExp\n    STACK 8\n    ";
    char head[16384];
    // In start, JSLESS jumps while the timer is below 20, leaving the door alone. Later runs call
    // shut and return 0 while dead is 0; once it is set they call open and return -1.
    std::snprintf(head, sizeof head, R"(
    native setv
    native getv
    native callScript
    native getTimer
    native givePlayerItem
    native givePlayerExp
    native healPlayer
    native startDialog
    native dialogRunning
    string dead "%s"
    string shut "!*arenaExit"
    string open "*arenaExit"
    string blade "longsword+adamantine+15+shockburst+superhaste"
    string shield "steelshield+adamantine+15+defense"
    string mail "chainmail+adamantine+15+protection"
    string amulet "amulet+constitution+15"
    public armHero
    PROC
    PUSH.C 1
    PUSH.C blade
    PUSH.C 8
    SYSREQ.C givePlayerItem
    STACK 12
    PUSH.C 1
    PUSH.C shield
    PUSH.C 8
    SYSREQ.C givePlayerItem
    STACK 12
    PUSH.C 1
    PUSH.C mail
    PUSH.C 8
    SYSREQ.C givePlayerItem
    STACK 12
    PUSH.C 1
    PUSH.C amulet
    PUSH.C 8
    SYSREQ.C givePlayerItem
    STACK 12
    %s
    PUSH.C 0
    SYSREQ.C healPlayer
    STACK 4
    ZERO.pri
    RETN
    public start
    PROC
    PUSH.C 0
    SYSREQ.C getTimer
    STACK 4
    CONST.alt 20
    JSLESS startWait
    PUSH.C dead
    PUSH.C 4
    SYSREQ.C getv
    STACK 8
    JNZ startOpen
    PUSH.C 0
    PUSH.C shut
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    startWait:
    ZERO.pri
    RETN
    startOpen:
    PUSH.C 0
    PUSH.C open
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    CONST.pri -1
    RETN
)",
                  deadVar, levels.c_str());
    // extra follows the head, so its publics can use the head's natives and strings; the talk
    // sources passed here declare no natives of their own.
    const testsupport::AssembledScript script = testsupport::assembleScript(std::string(head) + extra);
    if (!script.ok()) throw std::runtime_error("arena script: " + script.error);
    return script.entry;
}

// Each texture maps a pixel to a colour through drawnTexture, with a grain argument of its own.
// Here pixels with (x + 2y) % 23 == 0, such as (1, 11), gain 25 on every channel.
std::vector<uint8_t> iceFloor() {
    return drawnTexture([](int x, int y) {
        const int n = grain(x, y, 11) + ((x + 2 * y) % 23 == 0 ? 25 : 0);
        return rgb(190 + n, 205 + n, 215 + n);
    });
}

std::vector<uint8_t> iceWall() {
    return drawnTexture([](int x, int y) {
        // grain changes every second column and is doubled; rows 0, 21, 42 and 63 are 30 darker.
        const int n = grain(x / 2, y, 12) * 2 + (y % 21 == 0 ? -30 : 0);
        return rgb(120 + n, 150 + n, 175 + n);
    });
}

std::vector<uint8_t> sandFloor() {
    return drawnTexture([](int x, int y) {
        const int n = grain(x, y, 13);
        return rgb(196 + n, 172 + n, 120 + n);
    });
}

std::vector<uint8_t> stoneWall() {
    return drawnTexture([](int x, int y) {
        // Courses are 16 high, and odd ones are shifted by 16 so the 32-wide bricks stagger. At y
        // = 20 (course 1), x = 16 gives shifted 0, a dark joint, while x = 0 gives 16.
        const int course = y / 16;
        const int shifted = (x + (course % 2) * 16) % 32;
        if (y % 16 == 0 || shifted == 0) return rgb(40, 40, 44);
        const int n = grain(x / 4, course, 14) * 2;
        return rgb(118 + n, 118 + n, 124 + n);
    });
}

std::vector<uint8_t> gravelFloor() {
    return drawnTexture([](int x, int y) {
        const int n = grain(x, y, 15) * 2;
        return rgb(92 + n, 86 + n, 78 + n);
    });
}

std::vector<uint8_t> rockWall() {
    return drawnTexture([](int x, int y) {
        // grain is sampled on 3 x 3 pixel blocks and tripled.
        const int n = grain(x / 3, y / 3, 16) * 3;
        return rgb(70 + n, 62 + n, 55 + n);
    });
}

std::vector<uint8_t> doorway() {
    return drawnTexture([](int x, int y) {
        // A dark frame covers columns 0..3 and 60..63 and rows 59..63; inside it, grain takes x /
        // 8, so the shading runs in 8-column bands.
        if (x < 4 || x > 59 || y > 58) return rgb(60, 40, 25);
        const int n = grain(x / 8, y, 17);
        return rgb(95 + n, 62 + n, 34 + n);
    });
}

} // namespace sampledata
