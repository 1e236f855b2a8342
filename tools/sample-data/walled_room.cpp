#include "tools/sample-data/walled_room.h"

#include "tests/support/world_builder.h"
#include "tools/sample-data/drawn_level.h"

#include <algorithm>

namespace sampledata {

namespace {

constexpr float kTile = 160;
constexpr float kWallHeight = 120;
constexpr float kStepsHeight = 90;
constexpr float kTriggerDepth = 50; // how far the exit's trigger reaches into the room
constexpr float kArrivalDepth = 90; // where a hero coming back through the exit stands
// How far from the south and east walls a start stands: the camera first looks on from the
// south-east, about 165 units off in each, and stands within the room.
constexpr float kCameraRoom = 250;

// A start point moved clear of the south and east walls, as far as the room allows.
float clearOfEast(float x, float width) { return std::max(std::min(x, width - kCameraRoom), kArrivalDepth); }
float clearOfSouth(float y, float length) { return std::min(std::max(y, kCameraRoom), length - kArrivalDepth); }

} // namespace

std::vector<uint8_t> walledRoomWorld(int columns, int rows, const std::vector<RoomExit>& exits) {
    testsupport::WorldBuilder world;
    const int stone = world.addImage(flagstones()), brick = world.addImage(bricks()), stair = world.addImage(cellarSteps());
    const float width = kTile * float(columns), length = kTile * float(rows);
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < columns; ++tx) {
            const float x0 = float(tx) * kTile, y0 = float(ty) * kTile, x1 = x0 + kTile, y1 = y0 + kTile;
            testsupport::WorldTile t = testsupport::flatTile(x0, y0, x1, y1, 0);
            t.flags = 0x4; // holds walls: the room's outer samples
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c) {
                    const bool outer = (tx == 0 && c == 0) || (tx == columns - 1 && c == t.columns - 1) ||
                                       (ty == 0 && r == 0) || (ty == rows - 1 && r == t.rows - 1);
                    t.at(c, r) = testsupport::heightSample(0, outer ? 1 : 0);
                }
            world.addTile(t);
            const float a[3] = {x0, y0, 0}, b[3] = {x1, y0, 0}, c[3] = {x0, y1, 0}, d[3] = {x1, y1, 0};
            addQuad(world, stone, a, b, c, d);
        }
    for (int i = 0; i < columns; ++i) {
        const float s0 = float(i) * kTile, s1 = s0 + kTile;
        addWall(world, brick, s0, 0, s1, 0, 0, kWallHeight);
        addWall(world, brick, s0, length, s1, length, 0, kWallHeight);
    }
    for (int i = 0; i < rows; ++i) {
        const float s0 = float(i) * kTile, s1 = s0 + kTile;
        addWall(world, brick, 0, s0, 0, s1, 0, kWallHeight);
        addWall(world, brick, width, s0, width, s1, 0, kWallHeight);
    }
    // The steps, a unit in front of their wall.
    for (const RoomExit& e : exits) {
        switch (e.wall) {
        case 'N': addWall(world, stair, e.from, length - 1, e.to, length - 1, 0, kStepsHeight); break;
        case 'S': addWall(world, stair, e.from, 1, e.to, 1, 0, kStepsHeight); break;
        case 'W': addWall(world, stair, 1, e.from, 1, e.to, 0, kStepsHeight); break;
        default: addWall(world, stair, width - 1, e.from, width - 1, e.to, 0, kStepsHeight); break;
        }
    }
    // Creatures find their way on 24-unit cells.
    const int cellsX = int(width / 24) + 1, cellsY = int(length / 24) + 1;
    world.navigation(1, 1, std::vector<std::string>(size_t(cellsY), std::string(size_t(cellsX), '.')));
    world.shadow(0, 0, 64, 64, true);
    world.layoutAutomap(); // the map of the room as built
    return world.build().bytes;
}

testsupport::ObjectBlockBuilder& addRoomExits(testsupport::ObjectBlockBuilder& block, int columns, int rows,
                                              const std::vector<RoomExit>& exits) {
    const float width = kTile * float(columns), length = kTile * float(rows);
    for (const RoomExit& e : exits) {
        const float middle = (e.from + e.to) / 2, span = e.to - e.from;
        const std::string target = "t=+" + e.level, from = "from=" + e.level;
        const std::string depth = (e.wall == 'N' || e.wall == 'S' ? "h=" : "w=") + std::to_string(int(kTriggerDepth));
        // A trigger's rectangle runs from its x rightwards and from its y downwards. Its holder,
        // in the middle of it, makes it fire on entering only and store "no one inside" (a bare
        // trigger left through would keep its hero inside in the level's saved state, and
        // back in the level its first check would fire off, "!+<level>", which leaves again);
        // it re-arms a second later.
        const float inner = kTriggerDepth / 2;
        switch (e.wall) {
        case 'N':
            block.record(placed("Trigger", e.from, length, 0, 0, {"w=" + std::to_string(int(span)), depth, target}))
                .record(placed("TriggerParams", middle, length - inner, 0, 0, {"onOnly=1", "timeout=1"}))
                .record(placed("Player1", clearOfEast(middle, width), clearOfSouth(length - kArrivalDepth, length), 0, -16384, {from}));
            break;
        case 'S':
            block.record(placed("Trigger", e.from, kTriggerDepth, 0, 0, {"w=" + std::to_string(int(span)), depth, target}))
                .record(placed("TriggerParams", middle, inner, 0, 0, {"onOnly=1", "timeout=1"}))
                .record(placed("Player1", clearOfEast(middle, width), clearOfSouth(kArrivalDepth, length), 0, 16384, {from}));
            break;
        case 'W':
            block.record(placed("Trigger", 0, e.to, 0, 0, {depth, "h=" + std::to_string(int(span)), target}))
                .record(placed("TriggerParams", inner, middle, 0, 0, {"onOnly=1", "timeout=1"}))
                .record(placed("Player1", clearOfEast(kArrivalDepth, width), clearOfSouth(middle, length), 0, 0, {from}));
            break;
        default:
            block.record(placed("Trigger", width - kTriggerDepth, e.to, 0, 0, {depth, "h=" + std::to_string(int(span)), target}))
                .record(placed("TriggerParams", width - inner, middle, 0, 0, {"onOnly=1", "timeout=1"}))
                .record(placed("Player1", clearOfEast(width - kArrivalDepth, width), clearOfSouth(middle, length), 0, -32768, {from}));
            break;
        }
    }
    return block;
}

RoomBackToHalls roomBackToHalls() {
    constexpr int kSide = 3;
    const std::vector<RoomExit> exits = {{'E', 40, 160, "halls"}};
    testsupport::ObjectBlockBuilder b;
    addLevelLights(b.record(placed("Player1", kTile * kSide - kCameraRoom, kCameraRoom, 0, 24576, {"default=1"})));
    addRoomExits(b, kSide, kSide, exits);
    return {walledRoomWorld(kSide, kSide, exits), b.build()};
}

} // namespace sampledata
