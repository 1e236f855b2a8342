#pragma once
// The keyboard-and-mouse side of every screen: the mouse cursor, the hot zones (mouse-sensitive
// rectangles) the screens register each frame, the bound menu keys with their auto-repeat,
// double clicks and the scroll arrows of long lists. One object, made once at start-up and
// hooked into the first pad slot's controller list, so that the port calls its update (the
// cursor) once per presented frame. Positions are in the 640-wide area of the virtual screen,
// centred on wider windows. Main thread only.
#include "engine/lumps/lump_manager.h"
#include "kot/patterns/singleton.h"
#include "port/input/virtual_controller.h"

#include <cstdint>

struct HotZone {
    int32_t x, y;          // top-left corner
    int32_t width, height;
    int32_t id;            // -1 when the screen gives none; the list menu stores the row index
    uint8_t clickActs;     // a click on it acts as the accept or back button
    uint8_t isBack;        // it means back rather than accept
};

inline constexpr int32_t kHotZoneCapacity = 64;

struct HotZoneList {
    HotZone zones[kHotZoneCapacity];
    int32_t count;
};

// The menu key rows, actions 20 to 23.
struct MenuKeyRepeat {
    int32_t action;
    int32_t countdown; // frames
    uint8_t fired;     // a repeat falls due this frame
};

// The port's controller with nothing of its own but leaving the controller list when it goes.
class CommonControls : public KOT::VirtualController {
public:
    ~CommonControls();
};

class VirtualControls final : public CommonControls, public KOT::Singleton<VirtualControls> {
public:
    // Hooks the object into the first pad slot's controller list, becomes the instance and
    // resolves the cursors of "add_texture.lmp" (loading it when it is not loaded yet).
    VirtualControls();

    // Draws the cursor on top of the frame (called by the port at present time).
    int32_t update(PadSlot* slot) override;
    // Once per frame, from the pad builder before it reads the keys: double clicks, the menu
    // key repeat, the pad counts and the scroll arrows' clicks.
    void updateKeyRepeat();

    int32_t selectedZone = -1;      // the keyboard selection's zone in `zones`, -1 none
    int32_t configScreenOpen = 0;
    int32_t doubleClickTimer = 0;
    uint8_t doubleClicked = 0;      // the one frame of a second click
    int32_t padCount = 0;
    int32_t previousPadCount = 0;
    uint8_t arrowsShown = 0;
    uint8_t upArrowClicked = 0;
    uint8_t downArrowClicked = 0;
    HotZoneList zones{};            // the screen's zones of this frame
    HotZoneList menuZones{};        // the list menu's slider bars
    int32_t arrowRepeatPhase = 12;  // 12 down to 0 while the scroll arrows show
    LumpEntryRef normalCursor{};    // "cursor1.tex"
    LumpEntryRef pointingCursor{};  // "cursor2.tex"
    MenuKeyRepeat keyRepeat[4]{};
    uint8_t cursorShown = 0;        // the cursor was drawn at the last present
};

// The instance; reports "s_pInstance" and gives null before it exists.
VirtualControls* virtualControlsInstance();
// Makes the instance (start-up). Tests and shutdown undo it with destroyVirtualControls.
VirtualControls* createVirtualControls();
void destroyVirtualControls();
// Clears the instance pointer, reporting "s_pInstance" when it was already clear.
void releaseVirtualControlsInstance();

// What the pad builder asks of the controls: the zone a press acts on (the zone under a fresh
// click, else the keyboard selection): 0 none or not clickable, 1 clickable, 2 a clickable
// back zone; and the menu repeat pulse with the scroll arrows' clicks: -1 up, +1 down, 0 none.
int32_t pressedHotZoneKind();
int32_t menuRepeatPulse();

// The scroll arrows clicked this frame (copied by the key-repeat step for the pad builder).
extern uint8_t scrollUpArrowClicked;
extern uint8_t scrollDownArrowClicked;

// Mouse queries: positions of the first pad slot's snapshot.
int32_t mouseVirtualX(int32_t centred);
int32_t mouseVirtualY();
bool mouseMoved();
// The left button went down this frame (usable mouse or not).
bool mouseLeftPressed();
bool mouseLeftDown();
// Usable mouse, fresh left click, strictly inside the rectangle (edges excluded).
bool mouseClickedInRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
// The first zone of the list under the usable mouse (edges included), or -1.
int32_t findHotZoneUnderMouse(const HotZoneList& list);

// Appends the zone unless one with the same corner is in the list; a 65th is refused with a
// report. Returns the count before the call.
int32_t addHotZone(HotZoneList& list, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t id, uint8_t clickActs, uint8_t isBack);
// The zone at the index; outside the list a report and an empty zone (id -1).
const HotZone& hotZoneAt(const HotZoneList& list, int32_t index);
void clearHotZones(HotZoneList& list);

// The bound menu key went down this frame, or its repeat fell due.
bool menuUpPressed();
bool menuDownPressed();
bool menuLeftPressed();
bool menuRightPressed();
// The key bound to an action (KeyBindingTable) is down now / went down this frame.
bool actionKeyDown(int32_t action);
bool actionKeyJustPressed(int32_t action);

// The scroll arrows of long lists, with the arrow under the mouse (0 up, 1 down, else none).
void drawArrowButtons(int32_t hover, int32_t upX, int32_t upY, int32_t downX, int32_t downY);
