// SDL events into the keyboard and mouse block and the controller bindings.
#include "kot/system/assert.h"
#include "port/input/input_devices.h"
#include "port/mem/heap.h"
#include "port/window/platform_window.h"

namespace {

// Key bits of left and right Alt, tested for the Alt+Enter full-screen toggle.
constexpr int32_t kLeftAltKey = 58;
constexpr int32_t kRightAltKey = 61;

// Bit 9, for example, is mask 0x02 in byte 1.
void setKeyBit(uint8_t* keys, int32_t bit, bool on) {
    uint8_t mask = uint8_t(1u << (bit % 8));
    if (on) keys[bit / 8] |= mask;
    else keys[bit / 8] &= uint8_t(~mask);
}

bool keyBit(const uint8_t* keys, int32_t bit) { return keys[bit / 8] & (1u << (bit % 8)); }

// Other SDL buttons map to 0, so setting or clearing that bit leaves the button word unchanged.
uint32_t mouseBitOf(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    default: return 0;
    }
}

// Controller events carry an instance id; SDL turns it back into the open handle, and only a slot
// holding that handle answers, so events of controllers no slot holds are dropped.
PadSlot* slotOfController(InputDevices& devices, SDL_JoystickID which) {
    SDL_GameController* controller = SDL_GameControllerFromInstanceID(which);
    if (!controller) return nullptr;
    for (PadSlot& slot : devices.slots)
        if (slot.controller == controller) return &slot;
    return nullptr;
}

// Stores a value into a binding row; rows outside the slot's table are reported and ignored.
void storeBinding(PadSlot& slot, int32_t row, int32_t value) {
    bool inside = row >= 0 && row < slot.bindingCount;
    KOT_ASSERT_TEXT(inside, "row >= 0 && row < bindingCount");
    if (inside) slot.bindings[row].value = value;
}

void onKey(InputDevices& devices, const SDL_KeyboardEvent& key, bool down) {
    KeyboardMouseBlock& block = devices.block;
    // Scancodes without a key bit change no key state but still reach the Enter test below.
    int32_t bit = keyBitOfScancode(key.keysym.scancode);
    if (bit >= 0) {
        setKeyBit(block.keys, bit, down);
        // The press is latched for every port, so that a tap shorter than a frame is seen.
        if (down)
            for (PadSlot& slot : devices.slots) setKeyBit(slot.latchedKeys, bit, true);
    }
    bool enter = key.keysym.scancode == SDL_SCANCODE_RETURN ||
                 key.keysym.scancode == SDL_SCANCODE_RETURN2;
    // Alt is read from the block after this event, so Enter going down while either Alt is held
    // toggles full screen; Enter going up does nothing.
    bool alt = keyBit(block.keys, kLeftAltKey) || keyBit(block.keys, kRightAltKey);
    if (down && enter && alt && PlatformWindow::s_pInstance)
        toggleFullScreen(*PlatformWindow::s_pInstance);
}

} // namespace

bool openController(PadSlot& slot) {
    // A second "added" for an open slot must not leak the first controller and its rows.
    if (slot.controller || slot.bindingCapacity > 0) closeController(slot);
    SDL_GameController* controller = SDL_GameControllerOpen(slot.port);
    if (!controller) return false;
    // If the rows cannot be had, the controller is closed again so the slot stays empty.
    auto* rows = static_cast<BindingRow*>(
        memAlloc(sizeof(BindingRow) * kDefaultBindingCount, "unnamed_allocation"));
    if (!rows) {
        SDL_GameControllerClose(controller);
        return false;
    }
    int32_t n = 0;
    // Row index equals SDL's button number, rows 0..20, each reporting 0 or 1.
    for (int32_t b = 0; b < kControllerButtonRows; ++b) rows[n++] = {0, 1, kBindingButton, b, 0};
    // Rows 21..24: axes 0..3, the two sticks, over the full signed range.
    for (int32_t a = 0; a < 4; ++a) rows[n++] = {-32768, 32767, kBindingAxis, a, 0};
    // Rows 25..26: axes 4 and 5, SDL's triggers, which report only 0..32767; n ends at 27.
    for (int32_t a = 4; a < 6; ++a) rows[n++] = {0, 32767, kBindingAxis, a, 0};
    slot.controller = controller;
    slot.bindings = rows;
    slot.bindingCount = n;
    // A nonzero capacity is what tells closeController and the destructor to free the rows.
    slot.bindingCapacity = n;
    return true;
}

void closeController(PadSlot& slot) {
    // Clearing count and capacity makes a second close or the destructor free nothing, and makes
    // storeBinding reject every row.
    if (slot.bindingCapacity > 0) memFree(slot.bindings);
    slot.bindings = nullptr;
    slot.bindingCount = 0;
    slot.bindingCapacity = 0;
    if (slot.controller) SDL_GameControllerClose(slot.controller);
    slot.controller = nullptr;
}

void handleInputEvent(InputDevices& devices, const SDL_Event& event) {
    KeyboardMouseBlock& block = devices.block;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: onKey(devices, event.key, event.type == SDL_KEYDOWN); break;
    case SDL_MOUSEMOTION:
        // Positions are narrowed to int16_t; only the last motion event before a snapshot counts,
        // relative motion included.
        block.mouseX = int16_t(event.motion.x);
        block.mouseY = int16_t(event.motion.y);
        block.relativeX = float(event.motion.xrel);
        block.relativeY = float(event.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        uint32_t bit = mouseBitOf(event.button.button);
        if (event.type == SDL_MOUSEBUTTONDOWN) block.mouseButtons |= bit;
        else block.mouseButtons &= ~bit;
        break;
    }
    case SDL_MOUSEWHEEL:
        // Only set here; the next snapshot clears them.
        if (event.wheel.x > 0) block.mouseButtons |= kMouseWheelRight;
        if (event.wheel.x < 0) block.mouseButtons |= kMouseWheelLeft;
        if (event.wheel.y > 0) block.mouseButtons |= kMouseWheelUp;
        if (event.wheel.y < 0) block.mouseButtons |= kMouseWheelDown;
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (PadSlot* slot = slotOfController(devices, event.caxis.which)) {
            // Axis a lands in row 21 + a, e.g. the left trigger's axis 4 in row 25.
            bool known = event.caxis.axis < kControllerAxisRows;
            KOT_ASSERT_TEXT(known, "axis < kControllerAxisRows");
            if (known) storeBinding(*slot, kControllerButtonRows + event.caxis.axis, event.caxis.value);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (PadSlot* slot = slotOfController(devices, event.cbutton.which)) {
            bool known = event.cbutton.button < kControllerButtonRows;
            KOT_ASSERT_TEXT(known, "button < kControllerButtonRows");
            // Down stores 1 and up 0, the range the button rows declare.
            if (known) storeBinding(*slot, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED: {
        int32_t device = event.cdevice.which; // a device index here, an instance id elsewhere
        // Device indices 4 and up get no slot; a negative one reaches padSlotAt's report.
        if (device >= kPadSlotCount) break;   // no slot for it
        if (PadSlot* slot = padSlotAt(&devices, device)) openController(*slot); // <0 reported
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        // Removal is matched by instance id through slotOfController; a device no slot opened is
        // ignored.
        if (PadSlot* slot = slotOfController(devices, event.cdevice.which)) closeController(*slot);
        break;
    default: break;
    }
}
