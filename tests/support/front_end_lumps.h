#pragma once
// Textures of the front end's lumps: the HUD's bar frames, status frame, boss meter and menu
// pictures ("hud.lmp"), the indicator icons ("icons.lmp"), the cursors, scroll arrows and
// level-up icon ("add_texture.lmp"), the gold coin and the window frame tiles
// ("inventry.lmp"). Solid colours of their own, sized as the screens place them.
#include "tests/support/lump_builder.h"

#include <cstdint>

namespace testsupport {

// Colours of the pictures (red in the low byte).
// The sample installation's panels, light so that the dark texts written on them read: menu
// rows and buttons (a selected one is drawn brighter, near white), the window frame's centre
// and its rim, the item panels' backdrop.
inline constexpr uint32_t kParchmentRowColour = 0xFFB0D8E8u;
// The centre is a little translucent: a list's selection bar, drawn before the box over it,
// shows through.
inline constexpr uint32_t kParchmentColour = 0xD0EBFAFFu;
inline constexpr uint32_t kParchmentRimColour = 0xFF96BED6u;
inline constexpr uint32_t kLightMarbleColour = 0xFFCDE1EBu;
inline constexpr uint32_t kHealthBarColour = 0xFF0000FFu; // red
inline constexpr uint32_t kExperienceBarColour = 0xFF00FF00u;
inline constexpr uint32_t kManaBarColour = 0xFFFF0000u; // blue
inline constexpr uint32_t kCursorColour = 0xFF00FFFFu;  // yellow
inline constexpr int16_t kBarFrameWidth = 140, kBarFrameHeight = 6;
// The boss meter's frame ("bossmeter.tex"), drawn 9 units left of and 5 above the bar, whose
// full length is 203 and height 15: a light bronze rim around a window as large as the bar.
inline constexpr int16_t kBossMeterFrameWidth = 222, kBossMeterFrameHeight = 24;
inline constexpr int kBossMeterSlotLeft = 9, kBossMeterSlotTop = 5;
inline constexpr int kBossMeterSlotWidth = 203, kBossMeterSlotHeight = 15;
inline constexpr uint32_t kBossMeterRimColour = 0xFF50A0D0u;  // bronze
inline constexpr uint32_t kBossMeterEdgeColour = 0xFF183048u; // dark brown
// The mouse cursors ("cursor1.tex" yellow, "cursor2.tex", the pointing one, magenta): an arrow
// pointer with a dark outline, its tip on the texture's top-left texel (the game draws the
// texture's corner at the mouse point), transparent around it. '#' outline, 'o' fill.
inline constexpr int16_t kCursorWidth = 12, kCursorHeight = 18;
inline constexpr const char* kCursorShape[kCursorHeight] = {
    "#           ", "##          ", "#o#         ", "#oo#        ", "#ooo#       ", "#oooo#      ",
    "#ooooo#     ", "#oooooo#    ", "#ooooooo#   ", "#oooooooo#  ", "#ooooooooo# ", "#oooooo#####",
    "#ooo#oo#    ", "#oo# #oo#   ", "#o#  #oo#   ", "##    #oo#  ", "#     #oo#  ", "       ##   "};
inline constexpr uint32_t kCursorOutlineColour = 0xFF101010u;
inline constexpr uint32_t kPointingCursorColour = 0xFFFF00FFu; // magenta
// The scroll arrows ("arrowA.tex", "arrowB.tex").
inline constexpr int16_t kArrowWidth = 10, kArrowHeight = 16;
// The pause menu's row bar ("menulong.tex"), lettered.
inline constexpr int16_t kPauseRowWidth = 256;
// The panels' marble backdrop and the selection bar of a list.
inline constexpr uint32_t kMarbleColour = 0xFF3090F0u;
inline constexpr uint32_t kSelectionBarColour = 0xC000FF00u; // blended: its alpha pulses

// Lettered: the sample installation's light panels (see below).
void addHudTextures(LumpBuilder& lump, bool lettered = false); // "hud.lmp"
void addIconTextures(LumpBuilder& lump);      // "icons.lmp"
// The spell scroll's box ("hud.lmp") and spell icons ("icons.lmp"): opaque squares.
inline constexpr int16_t kSpellBoxSize = 48, kSpellIconSize = 32;
inline constexpr uint32_t kSpellBoxColour = 0xFF506878u;
inline constexpr int kSpellIconKinds = 24;
const char* spellIconName(int kind);
uint32_t spellIconColour(int kind);
void addAddTextures(LumpBuilder& lump);       // "add_texture.lmp"
// "inventry.lmp": the window frame tiles, the gold coin, and the panels' backdrops, strips,
// cursors, tabs, coin piles, scales, stat icons and stage.
void addInventoryTextures(LumpBuilder& lump, bool lettered = false);

// "frontend.lmp": the title, the menu row bars, the class icons, the controller pictures with
// their overlays, the window frame tiles of the front end and the fonts "bigfont.fnt" and
// "gamefontsmall.fnt".
inline constexpr uint32_t kTitleColour = 0xFF2080E0u;
// The title ends above the save browser's frame (y 108), which the front end draws under it.
inline constexpr int16_t kTitleWidth = 466, kTitleHeight = 80;
// A row bar holds one line of "bigfont.fnt" written 4 units below its top (the menus) or one
// of the panels' "gamefontmed.fnt" written 2 below (the shop's Buy and Sell buttons): a line's
// letters lie about 14 units below the y it is written at, so the bar's middle is there.
inline constexpr int16_t kMenuRowWidth = 240, kMenuRowHeight = 34;
// Lettered: the fonts hold readable characters spaced by their cells (the sample installation).
void addFrontEndMenuTextures(LumpBuilder& lump, bool lettered = false);
// "config.lmp": the controller screens' pictures in play (the same pictures: the controller
// screen's is the pad of tests/support/pad_pictures.h); padBytes adds a filler entry so that
// the file reaches a size.
void addConfigPictures(LumpBuilder& lump, size_t padBytes = 0);

} // namespace testsupport
