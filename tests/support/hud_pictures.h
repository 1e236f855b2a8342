#pragma once
// Sample pictures that show what they stand for: the hero changer's class portraits
// ("hud.lmp") and the item panels' tab strips with their six tab icons ("inventry.lmp").
#include <cstdint>
#include <vector>

namespace testsupport {

// A class portrait: the hero's head and shoulders in the class's colours on a dusk backdrop,
// kPortraitSize square (the hero changer's panel holds it 8 units in from its frame).
inline constexpr int16_t kPortraitSize = 96;
std::vector<uint8_t> classPortrait(int heroClass);

// The item panels' tab strip ("tab<name>.tex", drawn across the panel's top): six tab cells,
// each with its icon (weapons a sword, armour a shield, magic a flask, the character sheet
// bars, quests a written page, the feat page an up arrow), the named tab's cell raised. Each
// icon lies under its tab's glow.
inline constexpr int kPanelTabs = 6;
inline constexpr int16_t kTabStripWidth = 320, kTabStripHeight = 40;
inline constexpr int16_t kTabIconSize = 28;
// The left edge of a tab's cell on the strip (where its glow is drawn), its icon's colour.
int tabCellLeft(int tab);
uint32_t tabIconColour(int tab);
// The icon's centre on the strip: the middle of the tab's glow (48 x 36, 2 rows below the top).
inline constexpr int kTabIconCentreY = 20;
inline int tabIconCentreX(int tab) { return tabCellLeft(tab) + 24; }
std::vector<uint8_t> tabStrip(int raisedTab, uint32_t background);

} // namespace testsupport
