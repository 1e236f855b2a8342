#pragma once
// What the sample boss arenas share: a square walled room of 160-unit tiles with a floor and
// wall texture of its own, a door drawn on the east wall by the south-east corner (where the
// hero comes in from "halls" and leaves again), and the object records every arena has: the
// two starts by that door, the door's exit trigger with the holder the arena's script shuts
// and opens ("arenaExit"), and a one-shot trigger around the starts that arms the hero.
#include "tests/support/object_block_builder.h"

#include <cstdint>
#include <vector>

namespace sampledata {

inline constexpr float kArenaTile = 160;

struct ArenaLook {
    int tiles = 6;                  // a side
    std::vector<uint8_t> floor;     // 64 x 64 drawn textures
    std::vector<uint8_t> wall;
    std::vector<uint8_t> door;
    float wallHeight = 160;
};

// The room's world bytes.
std::vector<uint8_t> arenaWorld(const ArenaLook& look);

// The starts ("default=1" and "from=halls") at the south-east corner facing north-west, the
// door's exit to "halls" (shut by the script while the boss lives) and the arming trigger,
// with the level lights.
testsupport::ObjectBlockBuilder& addArenaDoorAndStarts(testsupport::ObjectBlockBuilder& block, int tiles);

// A one-shot trigger: a strip across the room from west to east between `southY` and
// `southY + depth`, whose holder (near its east end) runs `action` when a hero first steps in.
testsupport::ObjectBlockBuilder& addArenaStrip(testsupport::ObjectBlockBuilder& block, int tiles, float southY,
                                               float depth, const char* action);

// The arenas' "script.scr" pieces: the thread "start" shuts the door ("!*arenaExit") while
// the game variable `deadVar` is 0 and opens it ("*arenaExit") once it is set, then ends;
// "armHero" makes every hero a match for the boss, so that a fight ends in a minute: an
// adamantine long sword of the highest enchantment with a shocking burst and superhaste, a
// shield, mail and an amulet of constitution of the same, the experience of every level and
// full health. `extra` is further source (more publics).
std::vector<uint8_t> arenaScript(const char* deadVar, const char* extra = "");

// A texture of ice, sand, dark rock or gravel, by name.
std::vector<uint8_t> iceFloor();
std::vector<uint8_t> iceWall();
std::vector<uint8_t> sandFloor();
std::vector<uint8_t> stoneWall();
std::vector<uint8_t> gravelFloor();
std::vector<uint8_t> rockWall();
std::vector<uint8_t> doorway();

} // namespace sampledata
