#pragma once
// The save browser's keyboard and mouse: the menu keys, the clicks on its rows and on its
// scroll arrows, through the virtual controls. The browser's steps call them through the save
// screen hooks. Main thread only.
#include <cstdint>

struct BrowserButtons;

// With the mouse usable: 0x200 while the menu-down key is pressed or repeating, else 0x100 for
// menu-up, else 0.
uint32_t menuKeyDirection();
// Mouse selection of the visible rows that exist: a click moves the cursor there; a double
// click on the cursor's row adds the accept buttons.
void browserMouseSelect(uint32_t& buttons, int32_t rowsThatExist);
// The scroll arrow under the usable mouse: 0 up, 1 down, -1 none.
int32_t browserArrowUnderMouse();
// With the mouse usable: the first pad's held up and down bits and the menu keys as repeats;
// in a one-player game a press on a scroll arrow is no accept, and a clicked arrow moves.
void addBrowserMouseButtons(BrowserButtons& buttons);
