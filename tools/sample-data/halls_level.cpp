// The halls, "halls" (res/halls.gob): the sample installation's crossroads, reached by the
// steps on the east wall of the new game's yard. A walled hall of 960 x 480 units with steps
// on its walls, each leading to one level: the yard back and the creatures' room "beasts"
// through the west wall; the boss arenas through the north wall ("icecave", "arena", "mine",
// "lizking", "crypt", "hideout") and the first and last steps of the south wall ("eyelair" and
// the bugbear chief's "den"); the rest of the south wall to the sample level "tutor", the town,
// the tavern and the small level "sample".
// Beside each exit stands the start of a hero coming back through it.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/registry.h"
#include "tools/sample-data/drawn_level.h"
#include "tools/sample-data/walled_room.h"

#include <string>
#include <vector>

namespace {

using namespace sampledata;

constexpr int kColumns = 6, kRows = 3;

std::vector<RoomExit> hallExits() {
    // The creatures' room straight ahead of the start, as the camera first looks (north-west).
    std::vector<RoomExit> exits = {{'W', 160, 240, "cuttown"}, {'W', 320, 400, "beasts"}};
    const char* north[] = {"icecave", "arena", "mine", "lizking", "crypt", "hideout"};
    const char* south[] = {"eyelair", "tutor", "town", "tavern", "sample", "den"};
    for (int i = 0; i < kColumns; ++i) {
        const float middle = 80.0f + 160.0f * float(i);
        exits.push_back({'N', middle - 40, middle + 40, north[i]});
        exits.push_back({'S', middle - 40, middle + 40, south[i]});
    }
    return exits;
}

} // namespace

KRUX_SAMPLE_DATA(halls_level) {
    const std::vector<RoomExit> exits = hallExits();
    testsupport::ObjectBlockBuilder b;
    // A hero entering the halls any other way starts between the west wall's steps, facing
    // north-west.
    addLevelLights(b.record(placed("Player1", 100, 240, 0, 24576, {"default=1"})));
    addRoomExits(b, kColumns, kRows, exits);
    testsupport::writeFile(installFolder / "res" / "halls.gob",
                           testsupport::levelGob("halls", walledRoomWorld(kColumns, kRows, exits), {{"objects.ob", b.build()}}));
}
