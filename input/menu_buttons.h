#pragma once
// The fixed menu button values: the pad buttons that accept and go back on every screen and
// the glyphs that name them in prompts. The front end sets them again each time play starts
// (applyButtonMaps). Main thread only.
#include <cstdint>

extern int32_t menuAcceptMask;         // 0x1008
extern int32_t inventoryAcceptMask;    // 0x1008, the inventory panel's copy
extern int32_t menuBackMask;           // 0x2002
extern int32_t inventorySecondMask;    // 4, the inventory's second-player mask
extern int32_t menuAcceptGlyph;        // 126
extern int32_t helpBarAcceptGlyph;     // 126
extern int32_t menuBackGlyph;          // 123
extern int32_t helpBarMask4Glyph;      // 124

// The fixed pad buttons the storage screens read beside accept and back, named in their prompts
// by the glyphs 125 and 134; the keyboard's keys for those glyphs press these bits there, whatever
// the pad's buttons are mapped to in play.
inline constexpr uint32_t kStorageDeleteButton = 0x1;   // delete a save, remove a hero (glyph 125)
inline constexpr uint32_t kStorageNewHeroButton = 0x10; // the party changer's new hero (glyph 134)
