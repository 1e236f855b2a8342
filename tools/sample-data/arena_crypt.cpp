// The crypt of the orb, "crypt" (res/crypt.gob), reached from the hub "halls": the orb sleeps
// a little above the flagstones in the middle of a brick vault. A hero who comes within its
// reach wakes it: it rises and closes the vault (the force field "orbBlocker" before the steps
// back up goes on), charges, raises its skeletons and hovers out of reach until they are
// destroyed. At its burst it runs "*orbTimer": the timer of that name takes the force field
// down a second later.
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

std::vector<uint8_t> cryptObjects() {
    testsupport::ObjectBlockBuilder b;
    addArenaEntrance(b, "orbBlocker", false)
        .record(placed("Orb", 190, 450, 12, 0))
        .record(placed("Timer", 40, 40, 0, 0, {"callName=orbTimer", "time=1", "action=!*orbBlocker"}));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(arena_crypt) {
    testsupport::LumpEntries extra = {
        {"objects.ob", cryptObjects()},
        {"script.scr", bossTalkScript({}, {}, {}, {}, {})},
        {"crypt.uni", testsupport::UniBuilder().add("OrbUndead", "The Orb of the Undead").build()}}; // the meter's name
    testsupport::writeFile(installFolder / "res" / "crypt.gob",
                           testsupport::levelGob("crypt", bossRoomWorld(flagstones(), flagstones()), extra));
}
