#pragma once
// The sample level's "script.scr": "preStart" marks the first visit (and keeps whether this
// entry is it), "start" starts the thread "torchFlicker", on the game's first visit calls
// "playIntro", and ends; the thread returns its run count every frame; "playIntro" starts the
// cut scene "intro" (the entries sampleIntroCut and sampleCutTexts); "talkGorm" opens the
// bartender's conversation "gorm.dlg" (sampleBartenderDialog) and ends.
#include <cstdint>
#include <vector>

namespace testsupport {

inline constexpr const char* kSampleLevelLump = "tutor.lmp";
// The game variable "preStart" sets to 1: a new game clears it, so the game's first entry
// into the level plays the intro.
inline constexpr const char* kSampleFirstVisitVar = "mineCampVirgin";

std::vector<uint8_t> sampleLevelScript();
// "gorm.dlg": one line ("sampleGormHello") and one choice ("sampleGormBye") that ends.
std::vector<uint8_t> sampleBartenderDialog();
// "intro.cut": two seconds of camera flight with two subtitle lines of the block "intro1" and a
// "Player" actor made at the start point.
inline constexpr const char* kSampleIntroCut = "intro.cut";
std::vector<uint8_t> sampleIntroCut();
// "tutor_cut.uni": the lines "intro1" and "intro2".
inline constexpr const char* kSampleCutTexts = "tutor_cut.uni";
std::vector<uint8_t> sampleCutTexts();

// The sample "tavern"'s "script.scr": "start" opens the shop (activateStore); "giveExp" gives
// every hero 3,500 experience.
std::vector<uint8_t> tavernShopScript();

// The sample "cellar1"'s "script.scr": "armHero" gives every hero a flaming long sword and a
// wooden shield, both equipped (the shield in the off hand).
std::vector<uint8_t> cellarLevelScript();

} // namespace testsupport
