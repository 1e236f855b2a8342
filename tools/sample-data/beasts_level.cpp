// The creatures' room, "beasts" (res/beasts.gob), reached from the halls: a walled room of
// 640 x 640 units played along its diagonal like the cellar, the hero coming in at the
// south-east corner facing north-west, with the classes the other sample levels do not show,
// each where its behaviour shows: a gargoyle perched by the far wall, a fire elemental with
// its light in the middle, a gas spore and a wisp drifting near the start, a kobold shaman
// with its pack, a lizardman spear thrower and a firebomb thrower, a blade thief and a knife
// thrower, a small bulette burrowed under the floor and a frost giant in the far corner.
// Steps on the east wall lead back to the halls.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/registry.h"
#include "tools/sample-data/drawn_level.h"
#include "tools/sample-data/walled_room.h"

#include <vector>

namespace {

using namespace sampledata;

constexpr int kColumns = 4, kRows = 4;
constexpr int16_t kFacingStart = -8192; // south-east, towards the hero's start

std::vector<uint8_t> beastsObjects(const std::vector<RoomExit>& exits) {
    testsupport::ObjectBlockBuilder b;
    addLevelLights(b.record(placed("Player1", 560, 80, 0, 24576, {"default=1"})));
    addRoomExits(b, kColumns, kRows, exits)
        .record(placed("Gargoyle", 300, 590, 0, -16384))
        .record(placed("FireElemental", 320, 330, 0, kFacingStart))
        .record(placed("GasSpore", 430, 230, 30, kFacingStart))
        .record(placed("Wisp", 470, 300, 40, kFacingStart))
        .record(placed("KoboldShaman", 120, 420, 0, kFacingStart))
        .record(placed("Kobold", 170, 470, 0, kFacingStart, {"type=0"}))
        .record(placed("Kobold", 80, 360, 0, kFacingStart, {"type=1"}))
        .record(placed("Kobold", 190, 380, 0, kFacingStart, {"type=2"}))
        .record(placed("Lizardman", 480, 470, 0, kFacingStart, {"type=1"}))
        .record(placed("Lizardman", 540, 400, 0, kFacingStart, {"type=3"}))
        .record(placed("Thief", 260, 170, 0, kFacingStart, {"type=0"}))
        .record(placed("Thief", 180, 250, 0, kFacingStart, {"type=1"}))
        .record(placed("Bulette", 380, 120, 0, kFacingStart, {"type=0"}))
        .record(placed("FrostGiant", 90, 560, 0, kFacingStart));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(beasts_level) {
    const std::vector<RoomExit> exits = {{'E', 160, 230, "halls"}};
    testsupport::writeFile(installFolder / "res" / "beasts.gob",
                           testsupport::levelGob("beasts", walledRoomWorld(kColumns, kRows, exits),
                                                 {{"objects.ob", beastsObjects(exits)}}));
}
