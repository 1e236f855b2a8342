#pragma once
// The sample installation's tweak value file ("tweekvalues.h" beside the game's folders): the
// values its own pictures and figures need in place of the built-in ones. Its heroes are box
// figures of 56 to 74 units, taller than the built-in stage frames at the stage's fixed scale
// (2.12): the stage hero stands further from the stage camera (which stays where the built-in
// table puts it, as the item lists drawn under it need) and lower, so that each class stands
// whole, head to feet, between the columns of the right stage (one player, the level-up
// screen); on the left stage of a two-player game, which the stages' fixed offset puts closer,
// the arms reach over the column. The level-up's stage camera stands further back, on the line
// from the inventory's camera through the stage torch's flame: the flame keeps to its holder
// and the hero, smaller, stands above the level-up's detail box.
#include <string>

namespace testsupport {

// The heights of the sample's hero figures by class (archer, sorceress, fighter, drow).
inline constexpr int kSampleHeroHeights[4] = {70, 72, 56, 74};

std::string sampleTweakValues();

} // namespace testsupport
