#pragma once
// What the boss arenas "lizking", "crypt", "hideout" and "eyelair" share: a walled room of
// 640 x 640 units played along its diagonal (the hero comes in 250 units from the south and
// east walls, facing north-west, so that the camera's first view from the south-east lies
// within the room), its way back to the hub "halls" (steps drawn in the south-east corner,
// the corner's exit trigger and a force field over the corner that closes the way while the
// fight lasts), and a level script's talk with a waiting boss.
#include "tests/support/object_block_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

// The room's world: the floor image's tiles, walls of the wall image and the steps up to
// the hub on the east wall.
std::vector<uint8_t> bossRoomWorld(const std::vector<uint8_t>& floorImage, const std::vector<uint8_t>& wallImage);

// The records every arena holds: its lights, the start "default=1" and the arrival
// "from=halls" near it, the exit trigger "t=+halls" and the force field
// called `doorName` that stands before it (on at the start when `doorClosed`).
testsupport::ObjectBlockBuilder& addArenaEntrance(testsupport::ObjectBlockBuilder& block, const char* doorName,
                                                  bool doorClosed);

// Where the hero starts, and the way it faces.
inline constexpr float kArenaStartX = 390, kArenaStartY = 250;
inline constexpr int16_t kArenaStartHeading = 24576;

// A talking boss's level script: the public function `talk` runs as the boss's dialog thread.
// On its first run it opens the conversation `dialogItem` (an item of the level's lump) with
// the speaker `speaker`; once the conversation has ended it sets the game variable
// `battleVar`, closes the arena (the action "*<doorName>") and gives the camera back, which
// runs the thread's continuation: the boss is released. `armHero` gives every hero the items
// `arms` (item descriptors; an onyx sword and a steel shield unless the arena says otherwise),
// all equipped, and thirty levels of experience: thirty grants of 1,000,000, since a grant
// raises a hero one level at most. The hero is left far past every threshold, so each later
// grant (a kill, the crypt orb's 1000) and each level-up screen's close raises it one more
// level, up to 40: after the orb the level-up screen offers the feat points of 31 levels
// (1 + 2 + ... + 31 = 496). An empty `talk` leaves the talk out; `more` is
// the arena's own source, appended.
std::vector<uint8_t> bossTalkScript(const std::string& talk, const std::string& speaker,
                                    const std::string& dialogItem, const std::string& battleVar,
                                    const std::string& doorName, const std::string& more = {},
                                    const std::vector<std::string>& arms = {"onyxsword", "steelshield"});

// The conversation: one line `lineKey` and one answer `answerKey` that ends it.
std::vector<uint8_t> bossDialog(const std::string& talkClip, const std::string& lineKey,
                                const std::string& answerKey);

} // namespace sampledata
