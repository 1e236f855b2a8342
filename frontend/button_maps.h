#pragma once
// The live button maps: per player the controller mask of each game action that the hero code
// tests pressed buttons against, and the fixed menu masks and button glyphs that the screens
// and their prompts use. Set again each time play starts.
#include <cstdint>

// Live controller action masks: per player, 14 action slots. Twelve slots follow the
// player's PadButtonMap.
inline constexpr int kLiveActionSlots = 14;
extern int32_t liveActionMasks[2][kLiveActionSlots];
// The live slot of each PadButtonMap entry.
extern const int8_t kPadMapLiveSlot[12];
// Slots with a fixed meaning.
inline constexpr int kLiveSlotJump = 11;
inline constexpr int kLiveSlotAutomap = 12;

// Fixed menu button values (the accept and back buttons and their glyphs).
extern int32_t menuAcceptMask;         // 0x1008
extern int32_t inventoryAcceptMask;    // 0x1008, the inventory panel's copy
extern int32_t menuBackMask;           // 0x2002
extern int32_t menuAcceptGlyph;        // 126
extern int32_t menuBackGlyph;          // 123

// The fixed menu values, then both players' live masks from the configuration record (the
// defaults in the tutorial, whose prompts assume them): the next level's name decides.
void applyButtonMaps();
// The glyph code of a button mask (123 for 2 ... 134 for 16); 0 for a mask outside the list.
int32_t lookupButtonRemap(int32_t mask);
