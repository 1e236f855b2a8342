// Eldrith's arena, "arena" (res/arena.gob): a sand-floored ring of 800 x 800 units walled in
// grey stone. The hero comes in from "halls" through the door on the east wall by the south-east
// corner, facing north-west, where the arena's arms wait for it. Eldrith stands in the middle
// facing the door, held (she waits and takes no harm); eight Zap points on a ring around her,
// high up, are where her growths draw their lightning from. A hero who walks in past the first
// 180 units starts her talk: she takes her helmet off and speaks ("eldrith.dlg"); when the hero
// answers, the thread of her talk sets "SLEY_ElBattleInit" (her meter), puts her helmet back on
// and releases her to the fight. The door stays shut while she lives and opens once
// "SLEY_EldrithDead" is set.
#include "tests/support/dialog_item_builder.h"
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/registry.h"
#include "tools/sample-data/arena_room.h"
#include "tools/sample-data/drawn_level.h"

#include <cmath>

namespace {

using namespace sampledata;

constexpr int kTiles = 5;
constexpr float kCentreX = 400, kCentreY = 520;

// Her talk: the dialog on the first run, then waiting for the hero's answer; then the meter,
// the helmet back on ("*eldrith") and her release ("!*eldrith"). The release her trigger leaves
// behind the thread's name runs only when a script camera is let go, which this talk never
// takes: the thread releases her itself.
const char* const kTalkSource = R"(
    string elName "Eldrith"
    string elItem "eldrith.dlg"
    string battle "SLEY_ElBattleInit"
    string helmet "*eldrith"
    string release "!*eldrith"
    public elTalk
    PROC
    PUSH.C 0
    SYSREQ.C getTimer
    STACK 4
    JNZ elTalkWait
    PUSH.C 0
    PUSH.C elItem
    PUSH.C elName
    PUSH.C 12
    SYSREQ.C startDialog
    STACK 16
    ZERO.pri
    RETN
    elTalkWait:
    PUSH.C 0
    SYSREQ.C dialogRunning
    STACK 4
    JNZ elTalkOn
    PUSH.C 1
    PUSH.C battle
    PUSH.C 8
    SYSREQ.C setv
    STACK 12
    PUSH.C 0
    PUSH.C helmet
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    PUSH.C 0
    PUSH.C release
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    CONST.pri -1
    RETN
    elTalkOn:
    ZERO.pri
    RETN
)";

std::vector<uint8_t> arenaObjects() {
    testsupport::ObjectBlockBuilder b;
    addArenaDoorAndStarts(b, kTiles);
    addArenaStrip(b, kTiles, 340, 80, "*eldrith");
    b.record(placed("Eldrith", kCentreX, kCentreY, 0, -8192, {"wait=1", "dialogScript=elTalk", "callName=eldrith"}));
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * 0.785398f;
        b.record(placed("Zap", kCentreX + 260 * std::cos(a), kCentreY + 260 * std::sin(a), 140, 0));
    }
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(arena_eldrith) {
    ArenaLook look;
    look.tiles = kTiles;
    look.floor = sandFloor();
    look.wall = stoneWall();
    look.door = doorway();
    const std::vector<uint8_t> talk =
        testsupport::buildDialogItem({{"", "", "eldrithHail", {{"eldrithFight", "", "", -1}}}});
    const testsupport::LumpEntries extra = {{"objects.ob", arenaObjects()},
                                            {"script.scr", arenaScript("SLEY_EldrithDead", kTalkSource)},
                                            {"eldrith.dlg", talk}};
    testsupport::writeFile(installFolder / "res" / "arena.gob", testsupport::levelGob("arena", arenaWorld(look), extra));
}
