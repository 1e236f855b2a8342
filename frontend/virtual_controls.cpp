/*
 * Handles mouse and keyboard menu input through the first pad slot, and draws the on-screen mouse
 * cursor. One VirtualControls, built in a memAlloc block and registered as a controller of that
 * slot, draws the cursor in update. Its updateKeyRepeat tracks double clicks, repeat for the four
 * menu actions, the number of present pads and the scroll arrows' clicks. Menu code fills a
 * hot-zone list with clickable rectangles and asks which one the mouse is over or has pressed.
 * drawArrowButtons latches an arrow click during a frame; the next updateKeyRepeat passes it on
 * for one frame through scrollUpArrowClicked and scrollDownArrowClicked, which menuRepeatPulse
 * reads.
 */
#include "frontend/virtual_controls.h"

#include "engine/disc/disc_reader.h"
#include "engine/engine_state.h"
#include "save/config_file.h"
#include "frontend/front_end_flags.h"
#include "kot/system/assert.h"
#include "input/pad_state.h"
#include "port/input/input_devices.h"
#include "port/mem/heap.h"
#include "port/window/platform_window.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/render_commands.h"
#include "render/tex_image.h"
#include "script/conversation.h"
#include "play/story_flags.h"

#include <cmath>
#include <cstring>

// Set only by updateKeyRepeat, from arrow clicks latched since its previous call, and cleared at
// the start of every call.
uint8_t scrollUpArrowClicked = 0;
uint8_t scrollDownArrowClicked = 0;

namespace {

// A held menu key fires every 12 frames, first 12 frames after the press.
constexpr int32_t kRepeatFrames = 12;
// A second press within 15 frames of the first counts as a double click.
constexpr int32_t kDoubleClickFrames = 15;
constexpr int32_t kArrowPhaseStart = 12;
constexpr uint32_t kFullIntensity = 0x80808080u;
// Actions 20..23 are menu up, down, left and right, the keyRepeat rows in that order.
constexpr int32_t kMenuUpAction = 20;

PadSlot* firstSlot() {
    InputDevices* devices = InputDevices::s_pInstance;
    return devices ? &devices->slots.data()[0] : nullptr;
}

// Keys are a bit array, eight to a byte, lowest bit first, so key 10 is bit 2 of byte 1. An
// unbound key (-1) is never set.
bool keyBitSet(const uint8_t* keys, int32_t key) {
    return key >= 0 && key < kKeyBitCount && (keys[key / 8] & (1u << (key % 8)));
}

int32_t boundKey(int32_t action) {
    return action >= 0 && action < kKeyBindingCount ? configRecord.keyBindings[action] : -1;
}

// An entry of a loaded lump, resolved again after lumps were freed; never loads anything, so
// it is safe at present time.
const uint8_t* loadedEntry(LumpEntryRef& ref) {
    // A missing entry is searched for again on every call; a found one is reused until the lump
    // generation changes.
    if (ref.generation != lumpGeneration || !ref.data) {
        uint8_t* lump = findLoadedLump(ref.lumpName);
        const LumpEntry e = lump ? findLumpEntry(lump, ref.entryName) : LumpEntry();
        ref.data = e ? e.data() : nullptr;
        ref.generation = lumpGeneration;
    }
    return ref.data;
}

// An entry of "add_texture.lmp", the lump loaded and waited for when it is missing.
const uint8_t* addTextureEntry(const char* name) {
    return requireLumpEntry("add_texture.lmp", name);
}

bool cursorHidden() {
    return cutScenePlaying || activeConversation || endCreditsShowing ||
           loadingScreenActive.load();
}

} // namespace

CommonControls::~CommonControls() {
    // Unregisters from the first slot when input devices still exist.
    if (PadSlot* slot = firstSlot()) slot->controllers.remove(this);
}

VirtualControls::VirtualControls() {
    for (int i = 0; i < 4; ++i) keyRepeat[i] = MenuKeyRepeat{kMenuUpAction + i, 0, 0};
    if (PadSlot* slot = firstSlot()) slot->controllers.add(this);
    KOT_ASSERT_TEXT(s_pInstance == nullptr, "!s_pInstance");
    s_pInstance = this;
    initLumpEntryRef(normalCursor, "add_texture.lmp", "cursor1.tex");
    initLumpEntryRef(pointingCursor, "add_texture.lmp", "cursor2.tex");
    // loadedEntry never loads, so the lump is required first; both cursors are then cached for
    // update.
    requireLump("add_texture.lmp");
    loadedEntry(normalCursor);
    loadedEntry(pointingCursor);
}

VirtualControls* virtualControlsInstance() { return VirtualControls::instance(); }

VirtualControls* createVirtualControls() {
    // Null when allocation fails, with no constructor run.
    void* block = memAlloc(sizeof(VirtualControls), "SINGLETON");
    if (!block) return nullptr;
    return new (block) VirtualControls();
}

void releaseVirtualControlsInstance() {
    KOT_ASSERT_TEXT(VirtualControls::s_pInstance != nullptr, "s_pInstance");
    VirtualControls::s_pInstance = nullptr;
}

void destroyVirtualControls() {
    VirtualControls* controls = VirtualControls::s_pInstance;
    if (!controls) return;
    // The instance pointer is cleared before the destructor runs. The explicit destructor call and
    // memFree pair with the placement new in createVirtualControls.
    releaseVirtualControlsInstance();
    controls->~VirtualControls();
    memFree(controls);
}

int32_t VirtualControls::update(PadSlot* slot) {
    // cursorShown is cleared on each call and set only when a cursor is drawn; the return is
    // always 0.
    cursorShown = 0;
    if (!slot || !mouseUsable() || twoPlayerGame || cursorHidden()) return 0;
    const uint8_t* cursor = loadedEntry(pointingAtTarget ? pointingCursor : normalCursor);
    if (!cursor) return 0;
    cursorShown = 1;
    const int32_t w = virtualScreenWidth();
    const PlatformWindow* window = PlatformWindow::s_pInstance;
    // k is the virtual height matching the window's aspect at width w, and y is scaled by k /
    // floor(k). With w = 854 and a 1920×1080 window, k ≈ 480.4, so y grows about 0.08 % and x
    // loses the (854 − 640) / 2 = 107 margin.
    double k = 480.0;
    if (window && window->windowWidth > 0 && window->windowHeight > 0)
        k = double(w) / (double(window->windowWidth) / double(window->windowHeight));
    const int32_t x = slot->mouse[kMouseCurrent].x - (w - 640) / 2;
    const double whole = std::floor(k);
    const int32_t y = whole > 0 ? int32_t(double(slot->mouse[kMouseCurrent].y) * k / whole)
                                : slot->mouse[kMouseCurrent].y;
    // Never clipped to a player's half of a menu scene.
    const int32_t full[4] = {0, 0, w, 480};
    writeScissor(full);
    drawTexture2D(cursor, x, y, kFullIntensity, 0);
    if (menuSceneActive()) resetClipRect();
    return 0;
}

void VirtualControls::updateKeyRepeat() {
    scrollUpArrowClicked = 0;
    scrollDownArrowClicked = 0;
    const PadSlot* slot = firstSlot();
    const bool leftNow = slot && (slot->mouse[kMouseCurrent].buttons & kMouseLeft);
    const bool leftBefore = slot && (slot->mouse[kMousePrevious].buttons & kMouseLeft);
    // Double clicks count only in a one-player game. doubleClicked lasts one frame and the timer
    // is cleared with it, so a third press starts a new window.
    if (!twoPlayerGame) {
        doubleClicked = 0;
        if (doubleClickTimer > 0) --doubleClickTimer;
        if (leftNow && !leftBefore) {
            if (doubleClickTimer > 0) {
                doubleClicked = 1;
                doubleClickTimer = 0;
            } else {
                doubleClickTimer = kDoubleClickFrames;
            }
        }
    }
    for (MenuKeyRepeat& row : keyRepeat) {
        row.fired = 0;
        const int32_t key = boundKey(row.action);
        const bool down = slot && keyBitSet(slot->keys, key);
        const bool wasDown = slot && keyBitSet(slot->previousKeys, key);
        // Trace: the press frame sets the countdown to 12, since the press itself reaches callers
        // through actionKeyJustPressed. Each held frame counts down, and on the twelfth the row
        // fires and restarts; release clears it.
        if (down) {
            if (row.countdown > 0 && --row.countdown == 0) {
                row.countdown = kRepeatFrames;
                row.fired = 1;
            }
        } else {
            row.countdown = 0;
        }
        if (!wasDown && down) row.countdown = kRepeatFrames;
        if (wasDown && !down) row.countdown = 0;
    }
    // Keeps the previous call's count beside the new one.
    previousPadCount = padCount;
    padCount = 0;
    for (const PadState& pad : padStates)
        if (pad.presence != 0) ++padCount;
    // True only when drawArrowButtons ran since the last call. The phase cycles 12, 11 … 0, 12, so
    // a held arrow is due once every 13 frames while shown.
    if (arrowsShown) {
        scrollUpArrowClicked = upArrowClicked;
        scrollDownArrowClicked = downArrowClicked;
        arrowsShown = upArrowClicked = downArrowClicked = 0;
        arrowRepeatPhase = arrowRepeatPhase > 0 ? arrowRepeatPhase - 1 : kArrowPhaseStart;
    }
}

int32_t mouseVirtualX(int32_t centred) {
    const PadSlot* slot = firstSlot();
    if (!slot) return 0;
    const int32_t x = slot->mouse[kMouseCurrent].x;
    // Centred x drops the margin of a screen wider than 640, for example 107 at width 854.
    return centred ? x - (virtualScreenWidth() - 640) / 2 : x;
}

int32_t mouseVirtualY() {
    const PadSlot* slot = firstSlot();
    return slot ? slot->mouse[kMouseCurrent].y : 0;
}

bool mouseMoved() {
    const PadSlot* slot = firstSlot();
    if (!slot) return false;
    const MouseSample& now = slot->mouse[kMouseCurrent];
    const MouseSample& before = slot->mouse[kMousePrevious];
    return now.x != before.x || now.y != before.y;
}

bool mouseLeftDown() {
    const PadSlot* slot = firstSlot();
    return slot && (slot->mouse[kMouseCurrent].buttons & kMouseLeft);
}

bool mouseLeftPressed() {
    const PadSlot* slot = firstSlot();
    return slot && (slot->mouse[kMouseCurrent].buttons & kMouseLeft) &&
           !(slot->mouse[kMousePrevious].buttons & kMouseLeft);
}

bool mouseClickedInRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    if (!mouseUsable() || !mouseLeftPressed()) return false;
    const int32_t x = mouseVirtualX(1), y = mouseVirtualY();
    // Strict comparisons, so a click exactly on an edge misses, unlike hot zones.
    return x0 < x && x < x1 && y0 < y && y < y1;
}

int32_t findHotZoneUnderMouse(const HotZoneList& list) {
    if (!mouseUsable()) return -1;
    const int32_t x = mouseVirtualX(1), y = mouseVirtualY();
    // Edges are inclusive, the first matching zone wins, and the count is capped at the capacity.
    const int32_t count = list.count < kHotZoneCapacity ? list.count : kHotZoneCapacity;
    for (int32_t i = 0; i < count; ++i) {
        const HotZone& z = list.zones[i];
        if (z.x <= x && x <= z.x + z.width && z.y <= y && y <= z.y + z.height) return i;
    }
    return -1;
}

int32_t addHotZone(HotZoneList& list, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t id, uint8_t clickActs, uint8_t isBack) {
    const int32_t before = list.count;
    // A zone at an existing x, y is not added again, so a menu may re-add its zones every frame.
    // The return is the count before the call, which is the new zone's index when one was added.
    for (int32_t i = 0; i < list.count && i < kHotZoneCapacity; ++i)
        if (list.zones[i].x == x && list.zones[i].y == y) return before;
    const bool room = list.count < kHotZoneCapacity;
    KOT_ASSERT_TEXT(room, "parent::GetSize() < SIZE");
    if (!room) return before;
    list.zones[list.count++] = HotZone{x, y, width, height, id, clickActs, isBack};
    return before;
}

const HotZone& hotZoneAt(const HotZoneList& list, int32_t index) {
    // An index out of range yields a zone with id -1 that does not act on a click.
    static const HotZone kNoZone{0, 0, 0, 0, -1, 0, 0};
    const bool inside = index >= 0 && index < list.count && index < kHotZoneCapacity;
    KOT_ASSERT_TEXT(inside, "Container<T>::IsInBounds( idx, parent::GetSize() )");
    return inside ? list.zones[index] : kNoZone;
}

void clearHotZones(HotZoneList& list) { list.count = 0; }

int32_t pressedHotZoneKind() {
    const VirtualControls* controls = VirtualControls::s_pInstance;
    if (!controls) return 0;
    // A fresh click on a zone counts first, else the selected zone. The result is 0 for none or a
    // zone that does not act on clicks, 2 for a back zone and 1 otherwise.
    int32_t zone = mouseLeftPressed() ? findHotZoneUnderMouse(controls->zones) : -1;
    if (zone < 0) zone = controls->selectedZone;
    if (zone < 0 || zone >= controls->zones.count || zone >= kHotZoneCapacity) return 0;
    const HotZone& z = controls->zones.zones[zone];
    if (!z.clickActs) return 0;
    return z.isBack ? 2 : 1;
}

int32_t menuRepeatPulse() {
    const VirtualControls* controls = VirtualControls::s_pInstance;
    if (!controls) return 0;
    // Up wins when both fire.
    if (controls->keyRepeat[0].fired || scrollUpArrowClicked) return -1;
    if (controls->keyRepeat[1].fired || scrollDownArrowClicked) return 1;
    return 0;
}

bool actionKeyDown(int32_t action) {
    const PadSlot* slot = firstSlot();
    return slot && keyBitSet(slot->keys, boundKey(action));
}

bool actionKeyJustPressed(int32_t action) {
    const PadSlot* slot = firstSlot();
    const int32_t key = boundKey(action);
    return slot && keyBitSet(slot->keys, key) && !keyBitSet(slot->previousKeys, key);
}

namespace {

bool menuKeyPressed(int32_t row) {
    const int32_t action = kMenuUpAction + row;
    // True on the press frame or on a repeat pulse from updateKeyRepeat.
    if (actionKeyJustPressed(action)) return true;
    VirtualControls* controls = VirtualControls::s_pInstance;
    return controls && controls->keyRepeat[row].fired;
}

} // namespace

bool menuUpPressed() { return menuKeyPressed(0); }
bool menuDownPressed() { return menuKeyPressed(1); }
bool menuLeftPressed() { return menuKeyPressed(2); }
bool menuRightPressed() { return menuKeyPressed(3); }

void drawArrowButtons(int32_t hover, int32_t upX, int32_t upY, int32_t downX, int32_t downY) {
    VirtualControls* controls = virtualControlsInstance();
    if (!controls || !mouseUsable() || twoPlayerGame) return;
    // Lets the next updateKeyRepeat publish the clicks and advance the repeat phase.
    controls->arrowsShown = 1;
    const bool leftDown = mouseLeftDown();
    const bool freshClick = mouseLeftPressed();
    // hover 0 is the up arrow and 1 the down arrow; the held sprite shows while that arrow is
    // hovered and the button is down.
    const uint8_t* up = addTextureEntry(hover == 0 && leftDown ? "arrowB.tex" : "arrowA.tex");
    const int32_t upWidth = up ? texWidth(up) : 0, upHeight = up ? texHeight(up) : 0;
    if (up) queueSprite(up, upX, upY, 8, 1, kFullIntensity);
    // Arrow zones have id -1 and no click action, so pressedHotZoneKind returns 0 for them.
    addHotZone(controls->zones, upX, upY, upWidth, upHeight, -1, 0, 0);

    const uint8_t* down = addTextureEntry(hover == 1 && leftDown ? "arrowB.tex" : "arrowA.tex");
    const int32_t downWidth = down ? texWidth(down) : 0, downHeight = down ? texHeight(down) : 0;
    // The down arrow sits below downY by the up arrow's height plus 8.
    const int32_t top = downY + upHeight + 8;
    if (down)
        queueSpriteClipped(down, downX, top, 8, 1, kFullIntensity, downX, top, downX + downWidth,
                           top + downHeight, 0, 1);
    addHotZone(controls->zones, downX, top, downWidth, downHeight, -1, 0, 0);

    // A held click acts on a fresh press or when the repeat phase reaches 0.
    const bool due = controls->arrowRepeatPhase == 0 || freshClick;
    if (hover == 0 && leftDown && due) controls->upArrowClicked = 1;
    if (hover == 1 && leftDown && due) controls->downArrowClicked = 1;
}
