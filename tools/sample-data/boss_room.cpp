/*
 * Builds what the talking-boss levels share: a 640-unit square room of four by four tiles with
 * 120-unit walls and steps drawn on the east wall at the south-east corner, the entrance objects,
 * the level script and a one-answer dialog. A level passes the same door name to addArenaEntrance,
 * which names the force field with it, and to bossTalkScript, whose talk thread calls "*" plus
 * that name when the dialog ends. The arming trigger's action names "armHero", the public
 * bossTalkScript always emits. A script that fails to assemble throws std::runtime_error.
 */
#include "tools/sample-data/boss_room.h"

#include "tests/support/dialog_item_builder.h"
#include "tests/support/script_assembler.h"
#include "tests/support/world_builder.h"
#include "tools/sample-data/drawn_level.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace sampledata {

namespace {

constexpr float kTile = 160;
constexpr int kTiles = 4;
constexpr float kSide = kTile * kTiles;
constexpr float kWallHeight = 120;

// A hero gains at most one level a grant: `armHero` grants experience this many times (see
// bossTalkScript for what later grants then do).
constexpr int kArmLevels = 30;

} // namespace

// This is the arenas' room at a fixed size: sixteen 160-unit tiles whose border samples are marked
// as walls, four 160-unit wall segments a side, and the stair image on the east wall from y 0 to
// 60.
std::vector<uint8_t> bossRoomWorld(const std::vector<uint8_t>& floorImage, const std::vector<uint8_t>& wallImage) {
    testsupport::WorldBuilder world;
    const int floor = world.addImage(floorImage), wall = world.addImage(wallImage), stair = world.addImage(cellarSteps());
    for (int ty = 0; ty < kTiles; ++ty)
        for (int tx = 0; tx < kTiles; ++tx) {
            const float x0 = tx * kTile, y0 = ty * kTile, x1 = x0 + kTile, y1 = y0 + kTile;
            testsupport::WorldTile t = testsupport::flatTile(x0, y0, x1, y1, 0);
            t.flags = 0x4; // holds walls: the room's outer samples
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c) {
                    const bool outer = (tx == 0 && c == 0) || (tx == kTiles - 1 && c == t.columns - 1) ||
                                       (ty == 0 && r == 0) || (ty == kTiles - 1 && r == t.rows - 1);
                    t.at(c, r) = testsupport::heightSample(0, outer ? 1 : 0);
                }
            world.addTile(t);
            const float a[3] = {x0, y0, 0}, b[3] = {x1, y0, 0}, c[3] = {x0, y1, 0}, d[3] = {x1, y1, 0};
            addQuad(world, floor, a, b, c, d);
        }
    for (int i = 0; i < kTiles; ++i) {
        const float s0 = i * kTile, s1 = s0 + kTile;
        addWall(world, wall, s0, 0, s1, 0, 0, kWallHeight);
        addWall(world, wall, s0, kSide, s1, kSide, 0, kWallHeight);
        addWall(world, wall, 0, s0, 0, s1, 0, kWallHeight);
        addWall(world, wall, kSide, s0, kSide, s1, 0, kWallHeight);
    }
    // The steps up to the hub, drawn on the east wall in the south-east corner.
    addWall(world, stair, kSide - 1, 0, kSide - 1, 60, 0, 90);

    // Creatures find their way on 24-unit cells.
    std::vector<std::string> map(27, std::string(27, '.'));
    // 27 cells of 24 units span 648 units, against the room's 640.
    world.navigation(1, 1, map);
    // 32 is 640 / 20, the same measure arenaWorld takes from side / 20, so this makes two blocks a
    // side.
    world.shadow(0, 0, 32, 32, true); // whole 16 x 16 blocks
    world.layoutAutomap(); // the map of the room as built
    return world.build().bytes;
}

// doorClosed adds "startOn=1" to the force field's parameters; the levels shown pass false.
// Rectangles reach w east and h south of their placed point. The arming one covers x 320..440 and
// y 200..320, with its holder at (430, 210). The exit one covers x 580..640 and y 0..50 over the
// drawn steps, with the force field at its centre (615, 25).
testsupport::ObjectBlockBuilder& addArenaEntrance(testsupport::ObjectBlockBuilder& block, const char* doorName,
                                                  bool doorClosed) {
    std::vector<std::optional<std::string>> door = {"callName=" + std::string(doorName)};
    if (doorClosed) door.push_back("startOn=1");
    return addLevelLights(block.record(placed("Player1", kArenaStartX, kArenaStartY, 0, kArenaStartHeading, {"default=1"})))
        .record(placed("Player1", kArenaStartX - 20, kArenaStartY + 30, 0, kArenaStartHeading, {"from=halls"}))
        // The arms, once: the trigger's rectangle holds both starts and its holder.
        .record(placed("Trigger", 320, 320, 0, 0, {"w=120", "h=120"}))
        .record(placed("TriggerParams", 430, 210, 0, 0, {"action=armHero", "onOnly=1"}))
        // The way up: the south-east corner, which the field covers while it is up.
        .record(placed("Trigger", 580, 50, 0, 0, {"w=60", "h=50", "t=+halls"}))
        .record(placed("ForceField", 615, 25, 0, 0, std::move(door)));
}

// Emits the natives, one string per arm (arm0, arm1, ...), then armHero: each arm is given with
// count 1, then come kArmLevels grants of 1,000,000 experience. With talk non-empty, a thread of
// that name follows. When getTimer gives 0 it starts the dialog item with the speaker and returns
// 1. While the dialog runs it returns 1. Afterwards it sets battleVar to 1, calls "*" + doorName,
// releases the camera and returns -1.
std::vector<uint8_t> bossTalkScript(const std::string& talk, const std::string& speaker,
                                    const std::string& dialogItem, const std::string& battleVar,
                                    const std::string& doorName, const std::string& more,
                                    const std::vector<std::string>& arms) {
    std::string source = R"(
    native getTimer
    native startDialog
    native dialogRunning
    native setv
    native callScript
    native releaseCamera
    native givePlayerItem
    native givePlayerExp
)";
    // The hero's arms, given by "armHero" (a trigger at the start runs it once), each equipped.
    for (size_t i = 0; i < arms.size(); ++i) source += "    string arm" + std::to_string(i) + " \"" + arms[i] + "\"\n";
    // armHero is emitted even with no arms, and then it only grants experience.
    source += "    public armHero\n    PROC\n";
    for (size_t i = 0; i < arms.size(); ++i)
        source += "    PUSH.C 1\n    PUSH.C arm" + std::to_string(i) + "\n    PUSH.C 8\n    SYSREQ.C givePlayerItem\n    STACK 12\n";
    for (int i = 0; i < kArmLevels; ++i)
        source += "    PUSH.C 1000000\n    PUSH.C 4\n    SYSREQ.C givePlayerExp\n    STACK 8\n";
    source += "    ZERO.pri\n    RETN\n";
    if (!talk.empty()) {
        source += "    string speaker \"" + speaker + "\"\n    string item \"" + dialogItem + "\"\n";
        // The door string is the force field's callName with "*" in front; the lizard king's
        // watcher opens the same field with "!*lizkingDoor".
        source += "    string battle \"" + battleVar + "\"\n    string door \"*" + doorName + "\"\n";
        source += "    public " + talk + R"(
    PROC
    PUSH.C 0
    SYSREQ.C getTimer
    STACK 4
    JNZ waiting
    PUSH.C 0
    PUSH.C item
    PUSH.C speaker
    PUSH.C 12
    SYSREQ.C startDialog
    STACK 16
    CONST.pri 1
    RETN
    waiting:
    PUSH.C 0
    SYSREQ.C dialogRunning
    STACK 4
    JZER over
    CONST.pri 1
    RETN
    over:
    PUSH.C 1
    PUSH.C battle
    PUSH.C 8
    SYSREQ.C setv
    STACK 12
    PUSH.C 0
    PUSH.C door
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    PUSH.C 0
    SYSREQ.C releaseCamera
    STACK 4
    CONST.pri -1
    RETN
)";
    }
    // more comes after the generated publics and is assembled with them as one source.
    source += more;
    const testsupport::AssembledScript script = testsupport::assembleScript(source);
    if (!script.ok()) throw std::runtime_error("arena script: " + script.error);
    return script.entry;
}

std::vector<uint8_t> bossDialog(const std::string& talkClip, const std::string& lineKey,
                                const std::string& answerKey) {
    // One node with the talk clip and the line key, and a single answer keyed answerKey; the keys
    // name entries of the level's .uni table, as eyelair pairs "eyelairLine" with its text.
    return testsupport::buildDialogItem({{"", talkClip, lineKey, {{answerKey, "", "", -1}}}});
}

} // namespace sampledata
