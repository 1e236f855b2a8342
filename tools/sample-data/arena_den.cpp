// The bugbear chief's den, "den" (res/den.gob), reached from the hub "halls": the chief, the
// biggest of the bugbears, waits in the far corner of a brick room, facing the way in. A hero
// who comes within its reach brings up its meter and the chief comes at it; the way back up is
// closed from the start (the force field "denDoor") and opens as the chief dies (its death
// script).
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

std::vector<uint8_t> denObjects() {
    testsupport::ObjectBlockBuilder b;
    addArenaEntrance(b, "denDoor", true)
        .record(placed("BugBear", 120, 520, 0, -8192, {"type=2", "deathScript=!*denDoor"}));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(arena_den) {
    testsupport::LumpEntries extra = {
        {"objects.ob", denObjects()},
        {"script.scr", bossTalkScript({}, {}, {}, {}, {})},
        {"den.uni", testsupport::UniBuilder().add("BugbearChief", "The Bugbear Chief").build()}}; // the meter's name
    testsupport::writeFile(installFolder / "res" / "den.gob",
                           testsupport::levelGob("den", bossRoomWorld(mud(), bricks()), extra));
}
