// The Dragon's arena, "icecave" (res/icecave.gob): a hall of ice of 960 x 960 units. The hero
// comes in from "halls" through the door on the east wall by the south-east corner, facing
// north-west, where the arena's arms wait for it. Zuvarev, the ice dragon, lies across the
// middle facing the door, his long body stretching north-west behind him. A hero who walks in
// past the first 150 units wakes him to the fight (the meter shows "Zuvarev" and the battle
// music starts); he breathes frost and ice boulders, slams heroes behind him and takes off to
// drop falling ice. The door stays shut while he lives and opens once "zuvarevDead" is set.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/registry.h"
#include "tools/sample-data/arena_room.h"
#include "tools/sample-data/drawn_level.h"

namespace {

using namespace sampledata;

constexpr int kTiles = 6;

std::vector<uint8_t> icecaveObjects() {
    testsupport::ObjectBlockBuilder b;
    addArenaDoorAndStarts(b, kTiles);
    addArenaStrip(b, kTiles, 360, 80, "*zuvarev");
    b.record(placed("Dragon", 480, 620, 0, -8192, {"callName=zuvarev"}));
    return b.build();
}

} // namespace

KRUX_SAMPLE_DATA(arena_icecave) {
    ArenaLook look;
    look.tiles = kTiles;
    look.floor = iceFloor();
    look.wall = iceWall();
    look.door = doorway();
    look.wallHeight = 200;
    const testsupport::LumpEntries extra = {{"objects.ob", icecaveObjects()},
                                            {"script.scr", arenaScript("zuvarevDead")}};
    testsupport::writeFile(installFolder / "res" / "icecave.gob", testsupport::levelGob("icecave", arenaWorld(look), extra));
}
