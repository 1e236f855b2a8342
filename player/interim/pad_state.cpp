// Interim: the pad builder (see the header).
#include "player/interim/pad_state.h"

#include "frontend/front_end_flags.h"
#include "frontend/interim/screen_flags.h"
#include "frontend/key_prompts.h"
#include "frontend/virtual_controls.h"
#include "play/pause.h"
#include "player/interim/shop_view.h"
#include "port/input/input_devices.h"
#include "script/interim/conversation.h"

#include <cstring>

// Rebuilt on every call from the port snapshots; pad 0 then also gets the keyboard, mouse and
// virtual-control bits merged in.
PadState padStates[kPadCount];
int32_t padLockFlag = 0;

namespace {

// Presence resets to this value on every frame a pad is there and drops by one per frame without
// it, so a pad lost for 15 frames reads 0.
constexpr int32_t kPresentFrames = 15;
// Repeat timing for held buttons: a button held from frame 1 repeats on frames 24, 28, 32 and so
// on, because the counter must pass 20 and be a multiple of 4.
constexpr int32_t kRepeatStart = 20;
constexpr int32_t kRepeatEvery = 4;
// Accept is kPadWordStart (0x1000) plus 0x8, and back is kPadWordBack (0x2000) plus 0x2, so either
// form of the button matches.
constexpr uint32_t kAcceptMask = 0x1008;
constexpr uint32_t kBackMask = 0x2002;

// Consecutive frames on which the pad had any button held; reset to 0 on a frame with nothing
// held.
int32_t repeatCounters[kPadCount] = {};

bool anyKeyJustPressed(const PadSlot& slot) {
    for (int32_t key = 0; key < kKeyCodeCount; ++key)
        if (keyJustPressed(slot, key)) return true;
    return false;
}

// The game is played (not in a menu, shop, conversation or paused screen).
bool playing() {
    // Any one of these (front end, shop, pause, conversation) counts as not playing.
    return frontEndActive == 0 && shopOpen == 0 && !isGamePaused() && activeConversation == nullptr;
}

// A selection of -1 or one past the zone count gives null rather than reading outside the zones.
const HotZone* selectedZone(const VirtualControls* controls) {
    if (!controls || controls->selectedZone < 0 || controls->selectedZone >= controls->zones.count)
        return nullptr;
    return &controls->zones.zones[controls->selectedZone];
}

// Always sets pressed; held and repeat are set only where the caller asks for them.
void addBits(PadState& pad, uint32_t bits, bool held, bool repeat) {
    pad.pressed |= bits;
    if (held) pad.held |= bits;
    if (repeat) pad.repeat |= bits;
}

// The keyboard, the scroll arrows and the hot zones of the virtual controls into pad 0.
void mergeKeysAndMouse(PadState& pad) {
    // During play only the pause and inventory actions reach the pad, as start and back; menu
    // navigation and hot zones are skipped.
    if (playing()) {
        if (actionKeyJustPressed(13)) pad.pressed |= kPadWordStart;  // c_pause
        if (actionKeyJustPressed(12)) pad.pressed |= kPadWordBack;   // c_inventory
        return;
    }
    const VirtualControls* controls = VirtualControls::s_pInstance;
    const HotZone* selected = selectedZone(controls);
    if (actionKeyJustPressed(kActionBack)) pad.pressed |= kBackMask;
    if (controls && mouseLeftPressed()) {
        const int32_t zone = findHotZoneUnderMouse(controls->zones);
        if (zone >= 0 && controls->zones.zones[zone].clickActs)
            pad.pressed |= controls->zones.zones[zone].isBack ? kBackMask : kAcceptMask;
    }
    // Up wins over down, and left over right, when both are pressed on the same frame.
    if (menuUpPressed() || scrollUpArrowClicked)
        addBits(pad, kPadWordUp, true, true);
    else if (menuDownPressed() || scrollDownArrowClicked)
        addBits(pad, kPadWordDown, true, true);
    if (menuLeftPressed())
        addBits(pad, kPadWordLeft, true, true);
    else if (menuRightPressed())
        addBits(pad, kPadWordRight, true, true);
    // Accept on a selected zone marked as back sends back instead, so keyboard confirmation
    // matches a click on that zone.
    if (actionKeyJustPressed(kActionAccept)) {
        if (selected && selected->isBack)
            pad.pressed |= kBackMask;
        else
            addBits(pad, kAcceptMask, true, false);
    }
}

} // namespace

// Per pad, pressed and released are derived from this frame's held bits against last frame's; then
// the prompt style is chosen and pad 0 gets the merged keys.
void updatePadStates() {
    InputDevices* devices = InputDevices::s_pInstance;
    bool padActivity = false;
    for (int i = 0; i < kPadCount; ++i) {
        PadState& pad = padStates[i];
        pad.port = i;
        const uint32_t before = pad.held;
        PadSlot* slot = devices ? padSlotAt(devices, i) : nullptr;
        // An absent slot clears all button words but leaves the sticks at their last values.
        if (!slot) {
            pad.presence = pad.presence > 0 ? pad.presence - 1 : 0;
            pad.held = pad.pressed = pad.released = pad.repeat = pad.previousHeld = 0;
            continue;
        }
        updatePadSnapshot(*devices, *slot);
        // Port 0 is always there: the keyboard and mouse play on it.
        pad.presence = (i == 0 || slot->controller) ? kPresentFrames
                                                    : (pad.presence > 0 ? pad.presence - 1 : 0);
        // The snapshot's bits as they stand (the pad builder maps the controller's layout).
        pad.held = slot->current;
        pad.previousHeld = before;
        // E.g. before 0x100 and now 0x300 gives pressed 0x200 and released 0.
        pad.pressed = pad.held & ~before;
        pad.released = before & ~pad.held;
        pad.repeat = pad.pressed;
        if (pad.held) {
            ++repeatCounters[i];
            if (repeatCounters[i] > kRepeatStart && repeatCounters[i] % kRepeatEvery == 0)
                pad.repeat = pad.held;
        } else {
            repeatCounters[i] = 0;
        }
        pad.leftStickX = slot->leftStickX;
        pad.leftStickY = slot->leftStickY;
        pad.rightStickX = slot->rightStickX;
        pad.rightStickY = slot->rightStickY;
        // Only button edges count as pad activity; stick movement alone does not switch the
        // prompts.
        if (pad.pressed || pad.released) padActivity = true;
    }
    VirtualControls* controls = VirtualControls::s_pInstance;
    if (controls) controls->updateKeyRepeat();

    const PadSlot* first = devices ? padSlotAt(devices, 0) : nullptr;
    const bool keyMouseActivity = first && (mouseMoved() || anyKeyJustPressed(*first));
    // Key or mouse activity wins when both happen; with neither, the prompt flags keep their
    // previous values.
    if (forceKeyPrompts || keyMouseActivity) {
        keyMouseInputActive = 1;
        padInputActive = 0;
    } else if (forcePadPrompts || padActivity) {
        keyMouseInputActive = 0;
        padInputActive = 1;
    }
    // Merged after the prompt choice, so bits from keys and mouse never count as pad activity.
    if (first) mergeKeysAndMouse(padStates[0]);
}
