// The lizard king's hall, "lizking" (res/lizking.gob), reached from the hub "halls": Sessth
// sits held in the north-west of a mud-floored, brick-walled room, facing the hero who comes
// in at the south-east corner. A hero who speaks to him (the action button in front of him)
// starts his conversation; its end sets "SLEY_LKBattleInit" (his boss meter), closes the
// force field before the steps back up and releases him. The level's "initScript" thread
// watches for "SLEY_KilledKing" and opens the way out again once he is dead. The king wears
// 2,500 hit points and strikes hard: the hall arms the hero with an adamantine blade of the
// highest enchantment with superhaste, adamantine mail and shield and an amulet of constitution,
// so that a fight against him ends in seconds rather than with the hero's fall.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/registry.h"
#include "tests/support/script_assembler.h"
#include "tests/support/uni_builder.h"
#include "tools/sample-data/boss_room.h"
#include "tools/sample-data/drawn_level.h"

#include <string>
#include <vector>

namespace {

using namespace sampledata;

// The way out opens once the king is dead.
const char* const kWatchKing = R"(
    string killed "SLEY_KilledKing"
    string open "!*lizkingDoor"
    public initScript
    PROC
    PUSH.C killed
    PUSH.C 4
    SYSREQ.C getv
    STACK 8
    JNZ dead
    ZERO.pri
    RETN
    dead:
    PUSH.C 0
    PUSH.C open
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    CONST.pri -1
    RETN
)";

// The hero's arms for the king's hall.
const std::vector<std::string> kKingSlayerArms = {"longsword+adamantine+15+shockburst+superhaste",
                                                  "steelshield+adamantine+15+defense",
                                                  "chainmail+adamantine+15+protection", "amulet+constitution+15"};

std::vector<uint8_t> hallObjects() {
    testsupport::ObjectBlockBuilder b;
    addArenaEntrance(b, "lizkingDoor", false)
        .record(placed("Sessth", 130, 510, 0, -8192, {"wait=1", "dialogScript=sessthTalk", "callName=sessth"}))
        .record(placed("PushTrigger", 180, 460, 0, 0, {"action=*sessth", "message=lizkingTalk", "key=!@SLEY_LKBattleInit"}))
        .record(placed("InitScriptLauncher", 0, 0, 0, 0));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(arena_lizking) {
    testsupport::LumpEntries extra = {
        {"objects.ob", hallObjects()},
        {"script.scr", bossTalkScript("sessthTalk", "Sessth", "sessth.dlg", "SLEY_LKBattleInit", "lizkingDoor",
                                      kWatchKing, kKingSlayerArms)},
        {"sessth.dlg", bossDialog("sess_idle2.anm", "lizkingLine", "lizkingAnswer")},
        {"lizking.uni", testsupport::UniBuilder()
                            .add("lizkingTalk", " Speak to the king")
                            .add("lizkingLine", "Who dares walk into the hall of Sessth?")
                            .add("lizkingAnswer", "Your end.")
                            .add("Sesssth", "Sessth, the Lizard King") // the boss meter's name
                            .build()}};
    testsupport::writeFile(installFolder / "res" / "lizking.gob",
                           testsupport::levelGob("lizking", bossRoomWorld(mud(), bricks()), extra));
}
