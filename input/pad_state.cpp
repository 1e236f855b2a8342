// The pad builder: four PadState records per presented frame from the port's controller
// calls, the key sets and the mouse.
#include "input/pad_state.h"

#include "engine/math/angle16.h"
#include "input/menu_buttons.h"
#include "port/input/input_devices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Read by the game in place of the devices; indexed by slot, while each slot's port field names
// the controller read into it.
PadState padStates[kPadCount];
const PadState neutralPad = {};
// readSlot indexes this by a slot's port, while startPadRumble, resetPadState and swapPadStates
// index it by slot.
PadRumble padRumble[kPadCount];
int32_t padLockFlag = 0;
// Each build that clears the buttons lowers it by one and clamps it into 0..30, so a value set
// above 30 drops to 30 at once.
int32_t padClearFrames = 0;
// Each good read of a pad whose start is up lowers it by one, so with several pads connected it
// runs out in fewer builds.
int32_t pauseButtonHold = 0;
// Starts at 1, so prompts begin as key names until a controller changes something.
int32_t mouseKeyboardActive = 1;
int32_t controllerActive = 0;
int32_t continuousCastFlag = 0;
int32_t mouseOverUsable = 0;
int32_t actionClickCooldown = 0;

namespace {

// Default button mask per mapped PadAction, in enum order (ActAttack 0x8, ActJump 0x4, ...);
// resetPadBindings copies it into both players' rows.
constexpr uint32_t kDefaultMasks[kPadMappedActions] = {0x8, 0x4,   0x20,  0x10, 0x400, 0x800,
                                                       0x2, 0x1,   0x200, 0x100, 0x40, 0x80};
// Default key code per PadAction: ActAttack is 128 (kKeyLeftMouse), ActAccept 36, ActBack 53
// (kKeyEsc), and ActMenuUp..ActMenuRight are 126, 125, 123, 124.
constexpr int32_t kDefaultKeys[kPadActionCount] = {128, 6,  49, 18, 19,  48,  56,  7,   125,
                                                   126, 123, 124, 34, 53, 13,  1,   0,   2,
                                                   15,  17,  126, 125, 123, 124, 36, 53};

// All members start null; each call goes through callInt or a null test, so a missing hook takes
// the fallback listed in the header.
PadInputHooks hooks{};

// Builder state kept between builds: saved is the record set after the controller stage and before
// keyboard and mouse input, so the next build restores it and keyboard bits last one frame; handle
// holds one connected bit per port.
struct Builder {
    PadState saved[kPadCount];
    bool savedValid;
    uint32_t connected;
    bool handle[kPadCount];
    uint8_t startPressed;
    int32_t repeatCounter[kPadCount];
    // Builds since the wheel last moved a menu row, capped at 15; the wheel only counts once it
    // reaches 15.
    int32_t wheelCounter;
    int16_t lastMouseX, lastMouseY;
};
Builder builder{};

// Analog buttons 0..7 of the console state and the pad bit each sets.
constexpr uint32_t kAnalogBit[8] = {0x8, 0x2, 0x1, 0x4, 0x20, 0x800, 0x400, 0x10};
// The index into PadState::analog of a button bit.
int analogIndexOf(uint32_t bit) {
    // Linear search of the 12 pressure bits; a bit outside the table, such as start 0x1000, gives
    // -1, which callers check before indexing analog.
    for (int i = 0; i < 12; ++i)
        if (kAnalogButtonBits[i] == bit) return i;
    return -1;
}

// Null while no InputDevices instance exists; keyPressed dereferences the result unchecked, so it
// is only reached after updatePadStates found a slot.
PadSlot* firstSlot() {
    InputDevices* devices = InputDevices::s_pInstance;
    return devices ? &devices->slots.data()[0] : nullptr;
}

bool keyBit(const uint8_t* set, int key) {
    // Bit key%8 of byte key/8 (key 53 reads bit 5 of byte 6); negative keys or keys at or above
    // kKeyBitCount read as up.
    return key >= 0 && key < kKeyBitCount && (set[key / 8] & (1u << (key % 8)));
}

int callInt(int (*f)(), int fallback) { return f ? f() : fallback; }

// Goes through the bound key code, so rebinding padKeyBindings changes what every rule below
// reacts to.
bool keyPressed(int action) { return keyJustPressed(*firstSlot(), padKeyBindings[action]); }
bool keyDown(int action) { return isKeyDown(padKeyBindings[action]); }

// A menu key counts on the frame it goes down and on its repeats, never for being held, so
// that one tap moves a menu by one row.
enum MenuDirection : int { MenuUp, MenuDown, MenuLeft, MenuRight };
bool menuKey(MenuDirection direction) {
    if (hooks.menuKeyPressed) return hooks.menuKeyPressed(direction);
    // Falls back to the bound key: ActMenuUp plus 0..3 selects ActMenuUp..ActMenuRight because
    // both enums list the directions in the same order.
    return keyPressed(int(ActMenuUp) + int(direction));
}

// A keyboard step counts as held, pressed and repeat in one frame, so menus reading any of the
// three words move one row.
void addAll(PadState& pad, uint32_t bits) {
    pad.held |= bits;
    pad.pressed |= bits;
    pad.repeat |= bits;
}

// One slot's read, with its rumble and its buttons: false when the read failed.
bool readSlot(int i, PadState& pad) {
    PadConsoleState state{};
    bool ok = false;
    // Only a port in 0..3 whose connected bit was set this build is read; getPadState returns 0 on
    // success.
    if (pad.port >= 0 && pad.port < kPadCount && builder.handle[pad.port]) {
        const int32_t handle[2] = {pad.port, 0};
        ok = getPadState(handle, &state) == 0;
    }
    // A good read sets presence to 15; each failed read lowers it by one down to 0.
    pad.presence = ok ? 15 : std::max(pad.presence - 1, 0);
    // previousHeld is zeroed with the rest; updatePadStates keeps its own copy and restores it
    // after a good read, while after a failed read it stays 0, so every button held on the next
    // good read counts as pressed.
    pad.held = pad.pressed = pad.repeat = pad.previousHeld = 0;
    pad.leftStickX = pad.leftStickY = pad.rightStickX = pad.rightStickY = 0;
    (void)i;
    if (!ok) return false;

    // Rumble: sent only when a speed changed and no request is pending.
    PadRumble& r = padRumble[pad.port];
    if (r.feedback[0] == 0) {
        uint16_t full = 0, variable = 0;
        if (r.fullFrames > 0) {
            // The full motor runs at 65535 while fullFrames counts down.
            full = 65535;
            --r.fullFrames;
        }
        // Strength falls before it is converted: startPadRumble with 0.5 s at 0.6 sets decrement
        // 0.02, so the first frame sends 0.58 × 65535 = 38010.
        r.strength = std::max(r.strength - r.decrement, 0.0f);
        if (r.framesLeft > 0) {
            variable = uint16_t(std::clamp(r.strength, 0.0f, 1.0f) * 65535.0f);
            --r.framesLeft;
        }
        // Unchanged speeds are not resent, so a steady rumble costs one call.
        if (full != r.sentSpeeds[0] || variable != r.sentSpeeds[1]) {
            r.sentSpeeds[0] = full;
            r.sentSpeeds[1] = variable;
            const int32_t handle[2] = {pad.port, 0};
            setPadRumble(handle, r.feedback);
        }
    }

    struct Digital { uint16_t bit; uint32_t padBit; };
    // Console digital bits to pad bits: 0x10 and 0x20 become start and back, 0x80 and 0x40 the
    // right and left thumb presses; pad bits with an analog slot get pressure 1 or 0.
    constexpr Digital kDigital[] = {{0x1, 0x100},   {0x2, 0x200},   {0x4, 0x40},    {0x8, 0x80},
                                    {0x10, 0x1000}, {0x20, 0x2000}, {0x80, 0x4000}, {0x40, 0x8000}};
    for (const Digital& d : kDigital) {
        const bool down = state.buttons & d.bit;
        if (down) pad.held |= d.padBit;
        const int a = analogIndexOf(d.padBit);
        if (a >= 0) pad.analog[a] = down ? 1.0f : 0.0f;
    }
    // The kPadStartKept copy survives clearPadButtons, so a start press is not lost while a modal
    // scene clears the buttons.
    if (pad.held & kPadButtonStart) {
        pad.held |= kPadStartKept;
        builder.startPressed = 1;
    }
    for (int b = 0; b < 8; ++b) {
        const int a = analogIndexOf(kAnalogBit[b]);
        // A raw value above 30 counts as held, with pressure raw/700 (140 gives 0.2); 30 or less
        // leaves the button up with pressure 0.
        if (state.analog[b] > 30) {
            pad.held |= kAnalogBit[b];
            pad.analog[a] = float(state.analog[b]) / 700.0f;
        } else {
            pad.analog[a] = 0.0f;
        }
    }
    // Y is negated so down is positive; max with -32767 first keeps -(-32768), which does not fit
    // in int16_t, out of the cast.
    applyStickDeadZone(state.thumbRX, int16_t(-std::max<int>(state.thumbRY, -32767)),
                       &pad.rightStickX, &pad.rightStickY);
    applyStickDeadZone(state.thumbLX, int16_t(-std::max<int>(state.thumbLY, -32767)),
                       &pad.leftStickX, &pad.leftStickY);
    // Beyond 0.8 after the dead zone, the left stick also sets the digital stick bits for code
    // that reads directions as buttons.
    if (pad.leftStickY < -0.8f) pad.held |= kPadStickUp;
    if (pad.leftStickY > 0.8f) pad.held |= kPadStickDown;
    if (pad.leftStickX < -0.8f) pad.held |= kPadStickLeft;
    if (pad.leftStickX > 0.8f) pad.held |= kPadStickRight;
    return true;
}

// The interaction click of the mouse: the use button when the mouse is on the usable object
// and the cursor shows.
bool interactionClick(PadState& pad) {
    // Returns true whenever the mouse is over the usable object, even with the cursor hidden, so
    // that click neither attacks nor casts.
    if (!mouseOverUsable) return false;
    if (callInt(hooks.cursorShown, 0)) {
        pad.held |= padActionMasks[0][ActAction];
        pad.pressed |= padActionMasks[0][ActAction];
        // Starting at 10 in build N and lowered before the keys are read, the cooldown blocks
        // clickAction in builds N+1 to N+9.
        actionClickCooldown = 10;
    }
    return true;
}

void clickAction(PadState& pad, int action, uint32_t analogBit) {
    if (interactionClick(pad)) return;
    if (actionClickCooldown != 0) return;
    pad.held |= padActionMasks[0][action];
    pad.pressed |= padActionMasks[0][action];
    // A click presses lightly: pressure 0.13 in the analog slot of the action's default bit (0x2
    // for magic, 0x8 for attack).
    pad.analog[analogIndexOf(analogBit)] = 0.13f;
}

void mouseSteering(PadState& pad, const PadSlot& slot) {
    // The right button moves; while a channelled spell holds the left button, the left one moves
    // instead.
    const int moveKey = continuousCastFlag ? kKeyLeftMouse : kKeyRightMouse;
    if (!isKeyDown(moveKey)) return;
    const float mx = slot.mouse[kMouseCurrent].x, my = slot.mouse[kMouseCurrent].y;
    // Without the hook the hero counts as at the centre of the 640 x 480 virtual screen; a hook
    // returning false stops steering.
    float sx = 320, sy = 240;
    if (hooks.heroScreenPosition && !hooks.heroScreenPosition(&sx, &sy)) return;
    float dx, dy;
    bool ground = false;
    Vec3 hero{}, point{};
    // A hero within 50 of the centre on both axes is steered in screen space by the mouse's offset
    // from the centre; otherwise the mouse is projected onto the ground and the world offset from
    // the hero is used.
    if (std::fabs(sx - 320.0f) <= 50.0f && std::fabs(sy - 240.0f) <= 50.0f) {
        dx = mx - 320.0f;
        dy = my - 240.0f;
    } else {
        if (!hooks.heroPosition || !hooks.mouseGroundPoint || !hooks.heroPosition(&hero) ||
            !hooks.mouseGroundPoint(&point, hero))
            return;
        dx = point.x - hero.x;
        dy = point.y - hero.y;
        ground = true;
    }
    const float len = std::sqrt(dx * dx + dy * dy);
    // A mouse on (or within 24 of) the centre steers nowhere: no 0/0 reaches the stick.
    if (!(len > 24.0f)) return;
    // Tilt grows from 0.5 at 24 to full at 48: a mouse 36 away gives 0.75.
    const float m = len < 48.0f ? len / 48.0f : 1.0f;
    if (!ground) {
        pad.leftStickX = dx / len * m;
        pad.leftStickY = dy / len * m;
        return;
    }
    const int16_t yaw = hooks.cameraYaw ? hooks.cameraYaw() : 0;
    // 10430.378 is 32768/π, turning radians into 16-bit angle units; the camera yaw is subtracted
    // in those units, so the int16_t wraps, and the result is turned back into radians for the
    // stick.
    const int16_t a = int16_t(yaw - wholeAngleUnits(-10430.378 * std::atan2(dx, dy)));
    const double radians = a * (M_PI / 32768.0);
    pad.leftStickX = float(std::cos(radians) * m);
    pad.leftStickY = float(std::sin(radians) * m);
}

void playKeys(PadState& pad, const PadSlot& slot) {
    // Steering runs before the mouseKeyboardActive test, so the mouse can move the hero while
    // prompts show button glyphs.
    mouseSteering(pad, slot);
    if (!mouseKeyboardActive) return;
    const uint32_t* masks = padActionMasks[0];
    // The attack key defaults to the left mouse button, so while the magic key is held a left
    // click casts instead of attacking.
    if (keyDown(ActMagic) && isKeyDown(kKeyLeftMouse))
        clickAction(pad, ActMagic, 0x2);
    else if (keyPressed(ActAttack))
        clickAction(pad, ActAttack, 0x8);
    // In play nothing resets the wheel counter, so the gate only delays the wheel in the 15 builds
    // after a menu used it.
    const bool wheel = builder.wheelCounter >= 15;
    struct Rule { int action; bool hit; };
    const Rule rules[] = {
        {ActJump, keyPressed(ActJump)},
        {ActAction, keyPressed(ActAction)},
        {ActAutomap, keyPressed(ActAutomap)},
        {ActSpellDown, keyPressed(ActSpellDown) || (wheel && keyJustPressed(slot, kKeyWheelDown))},
        {ActSpellUp, keyPressed(ActSpellUp) || (wheel && keyJustPressed(slot, kKeyWheelUp))},
        {ActBlock, keyDown(ActBlock)},
        {ActHealth, keyPressed(ActHealth)},
        {ActMana, keyPressed(ActMana)},
        {ActWeapon1, keyPressed(ActWeapon1)},
        {ActWeapon2, keyPressed(ActWeapon2)},
    };
    for (const Rule& r : rules)
        if (r.hit) {
            pad.held |= masks[r.action];
            pad.pressed |= masks[r.action];
        }
    // Pause and inventory press start and back only, never held, like a single tap.
    if (keyPressed(ActPause)) pad.pressed |= kPadButtonStart;
    if (keyPressed(ActInventory)) pad.pressed |= kPadButtonBack;
    // Keys overwrite any mouse or stick value with full tilt; forward wins over back and right
    // over left because they are applied later.
    if (keyDown(ActMoveBack)) pad.leftStickY = 1.0f;
    if (keyDown(ActMoveForward)) pad.leftStickY = -1.0f;
    if (keyDown(ActMoveLeft)) pad.leftStickX = -1.0f;
    if (keyDown(ActMoveRight)) pad.leftStickX = 1.0f;
    if (keyDown(ActCamLeft)) pad.rightStickX = -1.0f;
    if (keyDown(ActCamRight)) pad.rightStickX = 1.0f;
}

// A left click on a clickable hot zone: back on a cancel zone, else accept.
void zoneClick(PadState& pad, const PadSlot& slot) {
    if (!keyJustPressed(slot, kKeyLeftMouse)) return;
    const int zone = callInt(hooks.hotZone, 0);
    // Zone 2 presses only cancel, never held; zone 1 presses accept as held and pressed; zone 0
    // ignores the click.
    if (zone == 2) {
        pad.pressed |= kPadCancelMask;
    } else if (zone == 1) {
        pad.held |= kPadAcceptMask;
        pad.pressed |= kPadAcceptMask;
    }
}

void menuLeftRight(PadState& pad) {
    // Left wins when both keys fire, so a frame steps at most one way.
    if (menuKey(MenuLeft))
        addAll(pad, 0x40);
    else if (menuKey(MenuRight))
        addAll(pad, 0x80);
}

void menuKeys(PadState& pad, const PadSlot& slot) {
    const bool paused = callInt(hooks.gamePaused, 0);
    // Paused, accept, up and down are exclusive in that order; accept over a cancel zone counts as
    // cancel.
    if (paused) {
        if (keyPressed(ActAccept)) {
            if (callInt(hooks.hotZone, 0) == 2) {
                pad.pressed |= kPadCancelMask;
            } else {
                pad.held |= kPadAcceptMask;
                pad.pressed |= kPadAcceptMask;
            }
        } else if (menuKey(MenuUp)) {
            addAll(pad, 0x100);
        } else if (menuKey(MenuDown)) {
            addAll(pad, 0x200);
        }
        // Kept from the other pausing screens: without the click and left and right the menus'
        // rows could not be clicked, nor their on/off rows stepped with the arrow keys.
        menuLeftRight(pad);
        zoneClick(pad, slot);
        if (keyJustPressed(slot, kKeyEsc)) pad.pressed |= kPadCancelMask;
    } else if (keyJustPressed(slot, kKeyEsc)) {
        pad.pressed |= kPadButtonStart;
    }
}

// actionButtons: what the action key presses (the pad map's action button, or the storage
// screens' delete button).
void otherKeys(PadState& pad, const PadSlot& slot, uint32_t actionButtons) {
    // The back and action keys press on the frame they go down, once for a held key as for a
    // pad button: the Escape tap that opened the pause menu in play (a few frames long) must
    // not close it again on the next frame.
    if (keyPressed(ActBack)) pad.pressed |= kPadCancelMask;
    zoneClick(pad, slot);
    // The virtual controls' pulse moves a row as a key would; a menu row reached by any of these
    // resets the wheel counter, so the wheel moves at most one row per 15 builds.
    const int pulse = callInt(hooks.menuRepeatPulse, 0);
    const bool wheel = builder.wheelCounter >= 15;
    if (menuKey(MenuUp) || pulse < 0 || (wheel && keyJustReleased(kKeyWheelUp))) {
        addAll(pad, 0x100);
        builder.wheelCounter = 0;
    } else if (menuKey(MenuDown) || pulse > 0 || (wheel && keyJustReleased(kKeyWheelDown))) {
        addAll(pad, 0x200);
        builder.wheelCounter = 0;
    }
    menuLeftRight(pad);
    // The action buttons are held while the key is down but pressed only on the frame it goes
    // down.
    if (keyDown(ActAction)) {
        pad.held |= actionButtons;
        if (keyPressed(ActAction)) pad.pressed |= actionButtons;
    }
    if (keyPressed(ActAccept)) {
        if (callInt(hooks.hotZone, 0) == 2) {
            pad.pressed |= kPadCancelMask;
        } else {
            pad.held |= kPadAcceptMask;
            pad.pressed |= kPadAcceptMask;
        }
    }
    // Jump presses 0x4 as pressed and repeat but not held.
    if (keyPressed(ActJump)) {
        pad.pressed |= 0x4;
        pad.repeat |= 0x4;
    }
}

} // namespace

// Zero until the static initialiser below runs resetPadBindings.
uint32_t padActionMasks[2][kPadMappedActions] = {};
int32_t padKeyBindings[kPadActionCount] = {};

void resetPadBindings() {
    // Both players receive the same defaults.
    for (auto& map : padActionMasks) std::memcpy(map, kDefaultMasks, sizeof map);
    std::memcpy(padKeyBindings, kDefaultKeys, sizeof padKeyBindings);
}

namespace {
// The defaults are there before anything copies the configuration in.
const bool bindingsReady = (resetPadBindings(), true);
} // namespace

PadInputHooks setPadInputHooks(const PadInputHooks& h) {
    PadInputHooks old = hooks;
    // The old set is returned so a caller can put it back.
    hooks = h;
    return old;
}

bool PadState::differs(const PadState& o) const {
    if (held != o.held || pressed != o.pressed || repeat != o.repeat ||
        previousHeld != o.previousHeld)
        return true;
    if (leftStickX != o.leftStickX || leftStickY != o.leftStickY ||
        rightStickX != o.rightStickX || rightStickY != o.rightStickY)
        return true;
    // Exact float compares: any pressure or stick change counts as controller activity.
    for (int i = 0; i < 12; ++i)
        if (analog[i] != o.analog[i]) return true;
    return false;
}

void applyStickDeadZone(int16_t x, int16_t y, float* outX, float* outY) {
    // Example: x = 16384, y = 0 gives m = 0.5 and k = (1 − 0.7)/0.65 ≈ 0.46, so 0.23. Outputs are
    // not clamped: a full diagonal (m ≈ 1.414) gives k ≈ 1.16 on each axis.
    const float u = float(x) / 32768.0f, v = float(y) / 32768.0f;
    const float m = std::sqrt(u * u + v * v);
    if (m < 0.35f) {
        *outX = *outY = 0.0f;
        return;
    }
    const float k = (1.0f - 0.35f / m) / 0.65f;
    *outX = k * u;
    *outY = k * v;
}

bool isKeyDown(int key) {
    const PadSlot* slot = firstSlot();
    return slot && keyBit(slot->keys, key);
}

bool keyJustReleased(int key) {
    const PadSlot* slot = firstSlot();
    return slot && keyBit(slot->previousKeys, key) && !keyBit(slot->keys, key);
}

bool anyKeyJustPressed() {
    const PadSlot* slot = firstSlot();
    if (!slot) return false;
    // Codes 0..134 are scanned, so the mouse buttons and wheel codes 128..132 count as key
    // activity too.
    for (int k = 0; k < 135; ++k)
        if (keyJustPressed(*slot, k)) return true;
    return false;
}

void clearPadButtons() {
    for (int i = 0; i < kPadCount; ++i) {
        PadState& p = padStates[i];
        // Sticks and pressures stay, only the button words and the repeat counters are cleared.
        p.held &= kPadStartKept;
        p.pressed &= kPadStartKept;
        p.repeat &= kPadStartKept;
        builder.repeatCounter[i] = 0;
    }
}

void suppressStartButton() {
    for (PadState& p : padStates) {
        p.held &= ~kPadButtonStart;
        p.pressed &= ~kPadButtonStart;
        p.repeat &= ~kPadButtonStart;
    }
    // Later builds keep start out of held until 8 good reads with start up have lowered the gate
    // to 0.
    pauseButtonHold = 8;
}

void resetPadState(int slot) {
    if (slot < 0 || slot >= kPadCount) return;
    // A value-initialised record, so port becomes 0 and presence 0.
    padStates[slot] = PadState{};
    builder.repeatCounter[slot] = 0;
    padRumble[slot] = PadRumble{};
}

void swapPadStates(int a, int b) {
    if (a < 0 || a >= kPadCount || b < 0 || b >= kPadCount) return;
    std::swap(padStates[a], padStates[b]);
    std::swap(builder.repeatCounter[a], builder.repeatCounter[b]);
    std::swap(padRumble[a], padRumble[b]);
    // The saved copy follows, or the next build would undo the swap.
    std::swap(builder.saved[a], builder.saved[b]);
}

void selectSecondPlayerPad() {
    // Starting at slot 1 with a limit of 1000, a later slot wins only with a strictly lower port,
    // so ties keep the earlier slot.
    int best = 1;
    int32_t lowest = 1000;
    for (int s = 1; s < kPadCount; ++s) {
        const PadState& p = padStates[s];
        if (p.presence != 0 && p.port != -1 && p.port < lowest) {
            lowest = p.port;
            best = s;
        }
    }
    if (best != 1) swapPadStates(best, 1);
}

void startPadRumble(int pad, float seconds, float strength) {
    // Without the vibration hook rumble is on.
    if (pad < 0 || pad >= kPadCount || !callInt(hooks.vibrationOn, 1)) return;
    // At 60 frames per second: 0.5 s gives 30; a result of 0 or NaN starts nothing.
    const float frames = std::trunc(seconds * 60.0f);
    if (!(frames > 0.0f)) return;
    PadRumble& r = padRumble[pad];
    const int32_t f = int32_t(std::fmin(frames, 1.0e9f));
    // A running rumble with at least as many frames left is kept.
    if (f <= r.framesLeft) return;
    r.framesLeft = f;
    r.strength = std::clamp(strength, 0.0f, 1.0f);
    // The decrement brings the strength to 0 over the request's frames.
    r.decrement = r.strength / float(f);
}

float analogButtonValue(const PadState& pad, uint32_t mask) {
    struct Pick { uint32_t bit; int value; };
    // value is the analog index of bit in kAnalogButtonBits; the first bit of the mask in this
    // order wins, so accept 0x1008 reads analog[9] (0x8) and ignores start.
    constexpr Pick kOrder[] = {{0x80, 0}, {0x40, 1}, {0x100, 2}, {0x200, 3}, {0x2, 6},   {0x1, 7},
                               {0x4, 8},  {0x8, 9},  {0x400, 4}, {0x10, 10}, {0x800, 5}, {0x20, 11}};
    for (const Pick& p : kOrder)
        if (mask & p.bit) return pad.analog[p.value];
    return 0.0f;
}

void resetPadBuilder() {
    // savedValid becomes false, so the next build neither restores the saved copy nor reports
    // controller activity; the bindings and padStates are not touched.
    builder = Builder{};
    padLockFlag = padClearFrames = pauseButtonHold = 0;
    mouseKeyboardActive = 1;
    controllerActive = 0;
    continuousCastFlag = mouseOverUsable = actionClickCooldown = 0;
    for (PadRumble& r : padRumble) r = PadRumble{};
}

void updatePadStates() {
    // Changes other code made to the live records during the last frame are dropped.
    if (builder.savedValid) std::memcpy(padStates, builder.saved, sizeof padStates);

    const uint32_t mask = getConnectedPads();
    // Bit p of the connected mask marks port p; readSlot reads only ports marked here.
    for (int p = 0; p < kPadCount; ++p) builder.handle[p] = (mask >> p) & 1;
    builder.connected = mask;
    // Runs before any menuKey call so the pulses belong to this build.
    if (hooks.runMenuKeyRepeat) hooks.runMenuKeyRepeat();

    builder.startPressed = 0;
    for (int i = 0; i < kPadCount; ++i) {
        PadState& pad = padStates[i];
        const uint32_t before = pad.previousHeld;
        if (!readSlot(i, pad)) continue;
        pad.previousHeld = before;
        // Edges: previousHeld 0x1008 and held 0x1048 give pressed and repeat 0x40; previousHeld
        // takes held before the start gate strips start.
        pad.pressed = pad.repeat = pad.held & ~pad.previousHeld;
        pad.previousHeld = pad.held;
        if (pauseButtonHold != 0) {
            if (!(pad.held & kPadButtonStart)) --pauseButtonHold;
            pad.held &= ~kPadButtonStart;
        }
    }

    for (int i = 0; i < kPadCount; ++i) {
        PadState& pad = padStates[i];
        int32_t& counter = builder.repeatCounter[i];
        if (pad.held != 0) {
            ++counter;
            // The counter runs while any button is held: after 20 builds, every fourth build (24,
            // 28, ...) repeats all held buttons.
            if (counter > 20 && counter % 4 == 0) pad.repeat = pad.held;
        } else {
            counter = 0;
        }
        if (padLockFlag) {
            const uint32_t keep = kPadAcceptMask | kPadCancelMask | kPadStartKept;
            pad.held &= keep;
            pad.pressed &= keep;
            pad.repeat &= keep;
            pad.leftStickX = pad.leftStickY = pad.rightStickX = pad.rightStickY = 0;
            std::fill(std::begin(pad.analog), std::end(pad.analog), 0.0f);
        }
    }
    padLockFlag = 0;

    if (callInt(hooks.modalScene, 0) || padClearFrames > 0) {
        clearPadButtons();
        // With padClearFrames at 15, the builds that read 15 down to 1 clear, 15 builds in all.
        padClearFrames = std::clamp(padClearFrames - 1, 0, 30);
    }

    bool controllerActivity = false;
    // Compared before the keyboard and mouse are folded into pad 0, so keys never count as
    // controller activity.
    if (builder.savedValid)
        for (int i = 0; i < kPadCount; ++i)
            controllerActivity |= padStates[i].differs(builder.saved[i]);
    std::memcpy(builder.saved, padStates, sizeof padStates);
    builder.savedValid = true;

    PadSlot* slot = firstSlot();
    bool keyboardActivity = false;
    if (slot) {
        const MouseSample& m = slot->mouse[kMouseCurrent];
        // Mouse movement or any new key means the keyboard was used.
        keyboardActivity = m.x != builder.lastMouseX || m.y != builder.lastMouseY;
        keyboardActivity |= anyKeyJustPressed();
    }
    const int forced = callInt(hooks.forcedPrompts, 0);
    // Keyboard activity wins over controller activity in the same build; with neither, the last
    // choice stays.
    if (forced == 1 || keyboardActivity) {
        mouseKeyboardActive = 1;
        controllerActive = 0;
    } else if (forced == 2 || controllerActivity) {
        mouseKeyboardActive = 0;
        controllerActive = 1;
    }

    if (callInt(hooks.hotZone, 0) == 2)
        for (PadState& pad : padStates)
            if (pad.pressed & kPadAcceptMask) pad.pressed |= kPadCancelMask;

    // With key-name prompts forced, every slot keeps only its cancel press; repeat counter and
    // rumble are reset too.
    if (forced == 1)
        for (int i = 0; i < kPadCount; ++i) {
            const uint32_t keep = padStates[i].pressed & kPadCancelMask;
            const int32_t port = padStates[i].port, presence = padStates[i].presence;
            resetPadState(i);
            padStates[i].pressed = keep;
            // The slot keeps its controller.
            padStates[i].port = port;
            padStates[i].presence = presence;
        }

    if (actionClickCooldown > 0) --actionClickCooldown;

    if (slot) {
        PadState& pad = padStates[0];
        // Without the mode hook keys act as in play.
        switch (callInt(hooks.inputMode, PadModePlay)) {
        case PadModeMenu: menuKeys(pad, *slot); break;
        case PadModeMovie:
            if (keyPressed(ActPause)) pad.pressed |= kPadButtonBack;
            break;
        case PadModeScreen:
            if (keyPressed(ActBack)) pad.pressed |= kPadCancelMask;
            break;
        case PadModePlay: playKeys(pad, *slot); break;
        case PadModeStorage:
            // The storage screens' prompts name the action key (delete a save, remove a hero)
            // and the health potion's key (the new hero) by their glyphs: those keys press the
            // fixed buttons the screens read, not the pad map's buttons of play.
            otherKeys(pad, *slot, kStorageDeleteButton);
            if (keyPressed(ActHealth)) pad.pressed |= kStorageNewHeroButton;
            break;
        // PadModeOther and any unknown mode use the action key's mapped button.
        default: otherKeys(pad, *slot, padActionMasks[0][ActAction]); break;
        }
        // Stored for the next build's mouse activity test.
        builder.lastMouseX = slot->mouse[kMouseCurrent].x;
        builder.lastMouseY = slot->mouse[kMouseCurrent].y;
    }
    // Advanced once per build, so a wheel gate reset to 0 reopens after 15 builds.
    builder.wheelCounter = std::min(builder.wheelCounter + 1, 15);
}
