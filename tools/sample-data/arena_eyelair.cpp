// The Beholder's lair, "eyelair" (res/eyelair.gob), reached from the hub "halls": the floating
// eye Davivi hovers held in the north-west of a grass-floored room with mud walls, facing the
// hero who comes in at the south-east corner. A hero who speaks to it (the action button in
// front of it) starts its conversation; its end sets "daviviBattleInit" (its boss meter),
// closes the force field before the steps back up and releases it. At its death it runs
// "*daviviDeathTimer": the timer of that name opens the way out two seconds later.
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

std::vector<uint8_t> lairObjects() {
    testsupport::ObjectBlockBuilder b;
    addArenaEntrance(b, "eyelairDoor", false)
        .record(placed("Beholder", 130, 510, 0, -8192, {"wait=1", "dialogScript=daviviTalk", "callName=davivi"}))
        .record(placed("PushTrigger", 190, 450, 0, 0, {"action=*davivi", "message=eyelairTalk", "key=!@daviviBattleInit"}))
        .record(placed("Timer", 40, 40, 0, 0, {"callName=daviviDeathTimer", "time=2", "action=!*eyelairDoor"}));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(arena_eyelair) {
    testsupport::LumpEntries extra = {
        {"objects.ob", lairObjects()},
        {"script.scr", bossTalkScript("daviviTalk", "Davivi", "davivi.dlg", "daviviBattleInit", "eyelairDoor")},
        {"davivi.dlg", bossDialog("talktest.anm", "eyelairLine", "eyelairAnswer")},
        {"eyelair.uni", testsupport::UniBuilder()
                            .add("eyelairTalk", " Speak to the eye")
                            .add("eyelairLine", "Davivi sees you. Davivi sees everything.")
                            .add("eyelairAnswer", "Then see this.")
                            .add("Davivi", "Davivi") // the boss meter's name
                            .build()}};
    testsupport::writeFile(installFolder / "res" / "eyelair.gob",
                           testsupport::levelGob("eyelair", bossRoomWorld(grass(), mud()), extra));
}
