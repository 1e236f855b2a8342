// Karne's hideout, "hideout" (res/hideout.gob), reached from the hub "halls": Karne waits
// unhurt in the north-west of a flagstone room with brick walls, facing the hero who comes in
// at the south-east corner. A hero who speaks to him (the action button in front of him)
// starts his conversation; its end sets "karneBattleInit" (his boss meter), closes the force
// field before the steps back up and releases him. His death script opens the way out again.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/registry.h"
#include "tests/support/uni_builder.h"
#include "tools/sample-data/boss_room.h"
#include "tools/sample-data/drawn_level.h"

#include <vector>

namespace {

using namespace sampledata;

std::vector<uint8_t> hideoutObjects() {
    testsupport::ObjectBlockBuilder b;
    addArenaEntrance(b, "hideoutDoor", false)
        .record(placed("Karne", 130, 510, 0, -8192,
                       {"wait=1", "dialogScript=karneTalk", "callName=karne", "deathScript=!*hideoutDoor"}))
        .record(placed("PushTrigger", 180, 460, 0, 0, {"action=*karne", "message=hideoutTalk", "key=!@karneBattleInit"}));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(arena_hideout) {
    testsupport::LumpEntries extra = {
        {"objects.ob", hideoutObjects()},
        {"script.scr", bossTalkScript("karneTalk", "Karne", "karne.dlg", "karneBattleInit", "hideoutDoor")},
        {"karne.dlg", bossDialog("krn_talk.anm", "hideoutLine", "hideoutAnswer")},
        {"hideout.uni", testsupport::UniBuilder()
                            .add("hideoutTalk", " Speak to Karne")
                            .add("hideoutLine", "You found my hideout. You will not leave it.")
                            .add("hideoutAnswer", "We will see.")
                            .add("Karne", "Karne") // the boss meter's name
                            .build()}};
    testsupport::writeFile(installFolder / "res" / "hideout.gob",
                           testsupport::levelGob("hideout", bossRoomWorld(flagstones(), bricks()), extra));
}
