#include "frontend/save_browser_mouse.h"

#include "frontend/front_end_flags.h"
#include "frontend/virtual_controls.h"
#include "input/menu_buttons.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "save/save_browser.h"

uint32_t menuKeyDirection() {
    if (!mouseUsable()) return 0;
    if (menuDownPressed()) return 0x200;
    if (menuUpPressed()) return 0x100;
    return 0;
}

void browserMouseSelect(uint32_t& buttons, int32_t rowsThatExist) {
    SaveBrowserState& s = saveBrowserState;
    VirtualControls* controls = virtualControlsInstance();
    for (int32_t r = 0; r < kBrowserVisibleRows && r < rowsThatExist - s.scrollTop; ++r) {
        const int32_t y0 = kBrowserRowTop + kBrowserRowHeight * r;
        if (controls)
            addHotZone(controls->zones, kBrowserRowLeft, y0, kBrowserRowRight - kBrowserRowLeft,
                       kBrowserRowHeight, r, 0, 0);
        if (!mouseClickedInRect(kBrowserRowLeft, kBrowserRowRight, y0, y0 + kBrowserRowHeight))
            continue;
        const bool onCursor = r == s.cursorRow && s.slide == 0;
        if (onCursor && controls && controls->doubleClicked) {
            buttons |= uint32_t(menuAcceptMask);
            playBrowseSound();
        } else if (!onCursor || s.targetRow != r) {
            s.cursorRow = s.targetRow = r;
            s.slide = 0;
            s.selectedSlot = s.scrollTop + r;
            playBrowseSound();
        }
    }
}

int32_t browserArrowUnderMouse() {
    const VirtualControls* controls = virtualControlsInstance();
    const int32_t zone = controls ? findHotZoneUnderMouse(controls->zones) : -1;
    if (zone < 0) return -1;
    // The rows are registered before the arrows: the arrows are told by their corner, which
    // the zone list keeps one zone for.
    const HotZone& z = hotZoneAt(controls->zones, zone);
    if (z.x != kBrowserArrowX) return -1;
    return z.y == kBrowserArrowY ? 0 : 1;
}

void addBrowserMouseButtons(BrowserButtons& b) {
    b.repeat |= (padStates[0].held & 0x300u) | menuKeyDirection();
    // A click on a scroll arrow is a move, not an accept. The arrow raises its click flag where
    // it is drawn and the next key-repeat step hands it over: the move, in the front end too,
    // whose menu pads do not carry it (in play the pad's own up or down bit is the same one).
    if (playerCount < 2) {
        if (mouseLeftPressed() && browserArrowUnderMouse() >= 0)
            b.pressed &= ~uint32_t(menuAcceptMask);
        if (scrollUpArrowClicked)
            b.repeat |= 0x100u;
        else if (scrollDownArrowClicked)
            b.repeat |= 0x200u;
    }
}
