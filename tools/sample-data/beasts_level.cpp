// The creatures' room, "beasts" (res/beasts.gob), reached from the halls: a walled room of
// 800 x 800 units played along its diagonal like the cellar, the hero coming in towards the
// south-east corner (far enough in for the camera to stand within the room) facing north-west,
// beside the steps on the east wall that lead back. The
// classes the other sample levels do not show stand across the hero's first view, each where
// its behaviour shows: a blade thief, a frost giant, a wisp and a gas spore drifting near, a
// kobold shaman with its pack; further on a small bulette burrowed under the floor, a fire
// elemental with its light, a gargoyle perched, a lizardman spear thrower and a firebomb
// thrower, and a knife thrower by the east wall.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/registry.h"
#include "tools/sample-data/drawn_level.h"
#include "tools/sample-data/walled_room.h"

#include <vector>

namespace {

using namespace sampledata;

constexpr int kColumns = 5, kRows = 5;
// As far from the south and east walls as the camera, which first looks on from the
// south-east, needs to stand within the room; the steps back to the halls beside it.
constexpr float kStartX = 550, kStartY = 250;
constexpr int16_t kFacingStart = -8192; // south-east, towards the hero's start

// The point `ahead` units along the hero's first view (north-west) from the start and `right`
// units to its right (north-east).
testsupport::ObjectBlockRecord inView(const char* name, float ahead, float right, float z = 0,
                                      std::vector<std::optional<std::string>> params = {}) {
    constexpr float kHalfRoot2 = 0.70710678f;
    return placed(name, kStartX + kHalfRoot2 * (right - ahead), kStartY + kHalfRoot2 * (ahead + right), z, kFacingStart,
                  std::move(params));
}

std::vector<uint8_t> beastsObjects(const std::vector<RoomExit>& exits) {
    testsupport::ObjectBlockBuilder b;
    addLevelLights(b.record(placed("Player1", kStartX, kStartY, 0, 24576, {"default=1"})));
    addRoomExits(b, kColumns, kRows, exits)
        // Nearest: a blade thief, the frost giant, the wisp and the gas spore drifting, and the
        // kobold shaman with its pack on the right.
        .record(inView("Thief", 180, -80, 0, {"type=0"}))
        .record(inView("FrostGiant", 250, -160))
        .record(inView("Wisp", 170, 30, 40))
        .record(inView("GasSpore", 230, 120, 30))
        .record(inView("KoboldShaman", 180, 250))
        .record(inView("Kobold", 140, 200, 0, {"type=0"}))
        .record(inView("Kobold", 220, 290, 0, {"type=1"}))
        .record(inView("Kobold", 120, 150, 0, {"type=2"}))
        // Further: the bulette under the floor on the left, where it digs out beside a hero
        // coming in, the fire elemental, the gargoyle perched, the spear and the firebomb
        // throwers, and a knife thrower by the east wall, beyond its knives' reach of the start.
        .record(inView("Bulette", 200, -200, 0, {"type=0"}))
        .record(inView("FireElemental", 290, -60))
        .record(inView("Gargoyle", 340, 60))
        .record(inView("Lizardman", 300, 170, 0, {"type=1"}))
        .record(inView("Lizardman", 320, 290, 0, {"type=3"}))
        .record(inView("Thief", 310, 390, 0, {"type=1"}));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(beasts_level) {
    const std::vector<RoomExit> exits = {{'E', 200, 320, "halls"}};
    testsupport::writeFile(installFolder / "res" / "beasts.gob",
                           testsupport::levelGob("beasts", walledRoomWorld(kColumns, kRows, exits),
                                                 {{"objects.ob", beastsObjects(exits)}}));
}
