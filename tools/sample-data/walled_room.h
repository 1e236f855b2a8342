#pragma once
// A plain walled room for the sample installation's small levels: a flagstone floor of
// 160-unit tiles with brick walls round it, steps drawn on the walls where exits lead out,
// and for each exit its trigger ("t=+<level>", firing once on entering and re-armed a second
// later) over the steps and an arrival start ("from=<level>") a little way into the room,
// facing away from the steps.
#include "tests/support/object_block_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

// Steps on one wall ('N' the far wall at y = length, 'S' at y = 0, 'W' at x = 0, 'E' at
// x = width), spanning `from`..`to` along it, leading to `level`.
struct RoomExit {
    char wall;
    float from, to;
    std::string level;
};

// The room's world: columns x rows tiles, the outer samples walls, every cell walkable.
std::vector<uint8_t> walledRoomWorld(int columns, int rows, const std::vector<RoomExit>& exits);
// The room's exit triggers and arrival starts, appended to the block.
testsupport::ObjectBlockBuilder& addRoomExits(testsupport::ObjectBlockBuilder& block, int columns, int rows,
                                              const std::vector<RoomExit>& exits);

// A small room of 3 x 3 tiles whose one way out is the steps back to the hub "halls" on the
// east wall by the south-east corner: its world, and its object block (the level lights, the
// default start beside the steps facing north-west, the exit and the arrival from "halls").
struct RoomBackToHalls {
    std::vector<uint8_t> world, objects;
};
RoomBackToHalls roomBackToHalls();

} // namespace sampledata
