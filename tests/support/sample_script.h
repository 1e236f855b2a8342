#pragma once
// The sample level's "script.scr": "preStart" marks the first visit, "start" starts the thread
// "torchFlicker" and ends, and the thread returns its run count every frame.
#include <cstdint>
#include <vector>

namespace testsupport {

inline constexpr const char* kSampleLevelLump = "tutor.lmp";
// The game variable "preStart" sets to 1.
inline constexpr const char* kSampleFirstVisitVar = "mineCampVirgin";

std::vector<uint8_t> sampleLevelScript();

// The sample "tavern"'s "script.scr": "start" opens the shop (activateStore); "giveExp" gives
// every hero 3,500 experience.
std::vector<uint8_t> tavernShopScript();

} // namespace testsupport
