// Lroderora's arena, "mine" (res/mine.gob): a worked-out mine chamber of 800 x 800 units, a
// gravel floor and rough rock walls. The hero comes in from "halls" through the door on the
// east wall by the south-east corner, facing north-west, where the arena's arms wait for it.
// Lroderora, the sorceress, waits in the middle facing the door, her hand glowing; she does
// nothing until she has talked. A hero who walks in past the first 180 units starts her talk
// ("roderora.dlg"); when the hero answers, the thread of her talk sets "talkedToRoderora" (her
// meter, the fight) and releases her ("!*roderora"): she casts, blinks and summons skeletons.
// The door stays shut while she lives and opens once "killedRoderora" is set.
#include "tests/support/dialog_item_builder.h"
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/registry.h"
#include "tools/sample-data/arena_room.h"
#include "tools/sample-data/drawn_level.h"

namespace {

using namespace sampledata;

constexpr int kTiles = 5;

// Her talk: the dialog on the first run, then waiting for the hero's answer; then the fight.
const char* const kTalkSource = R"(
    string liliName "Roderora"
    string liliItem "roderora.dlg"
    string talked "talkedToRoderora"
    string release "!*roderora"
    public liliTalk
    PROC
    PUSH.C 0
    SYSREQ.C getTimer
    STACK 4
    JNZ liliTalkWait
    PUSH.C 0
    PUSH.C liliItem
    PUSH.C liliName
    PUSH.C 12
    SYSREQ.C startDialog
    STACK 16
    ZERO.pri
    RETN
    liliTalkWait:
    PUSH.C 0
    SYSREQ.C dialogRunning
    STACK 4
    JNZ liliTalkOn
    PUSH.C 1
    PUSH.C talked
    PUSH.C 8
    SYSREQ.C setv
    STACK 12
    PUSH.C 0
    PUSH.C release
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    CONST.pri -1
    RETN
    liliTalkOn:
    ZERO.pri
    RETN
)";

std::vector<uint8_t> mineObjects() {
    testsupport::ObjectBlockBuilder b;
    addArenaDoorAndStarts(b, kTiles);
    addArenaStrip(b, kTiles, 340, 80, "*roderora");
    b.record(placed("Lroderora", 400, 540, 0, -8192, {"wait=1", "dialogScript=liliTalk", "callName=roderora"}));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(arena_mine) {
    ArenaLook look;
    look.tiles = kTiles;
    look.floor = gravelFloor();
    look.wall = rockWall();
    look.door = doorway();
    const std::vector<uint8_t> talk =
        testsupport::buildDialogItem({{"", "", "roderoraHail", {{"roderoraFight", "", "", -1}}}});
    const testsupport::LumpEntries extra = {{"objects.ob", mineObjects()},
                                            {"script.scr", arenaScript("killedRoderora", kTalkSource)},
                                            {"roderora.dlg", talk}};
    testsupport::writeFile(installFolder / "res" / "mine.gob", testsupport::levelGob("mine", arenaWorld(look), extra));
}
