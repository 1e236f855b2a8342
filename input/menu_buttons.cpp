/*
 * Defines the menu and inventory button masks and the prompt glyphs, with their starting values.
 */
#include "input/menu_buttons.h"

int32_t menuAcceptMask = 0x1008;
int32_t inventoryAcceptMask = 0x1008;
int32_t menuBackMask = 0x2002;
int32_t inventorySecondMask = 4;
int32_t menuAcceptGlyph = 126;
int32_t helpBarAcceptGlyph = 126;
int32_t menuBackGlyph = 123;
int32_t helpBarMask4Glyph = 124;
