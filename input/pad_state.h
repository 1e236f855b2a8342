#pragma once
// The four per-pad controller records the game reads in place of the controllers, keys and
// mouse: built once per presented frame from the port's console-style controller calls, with
// edges, auto-repeat, the stick dead zone, the start gate, the input filters, rumble and the
// keyboard and mouse folded into pad 0.
#include "engine/math/vector.h"

#include <cstdint>

struct PadState {
    int32_t presence;       // 15 after a good read, counts down per failed read
    int32_t port;           // controller port read into this slot, -1 none
    uint32_t held;          // buttons down this frame
    uint32_t pressed;       // buttons that went down this frame
    uint32_t repeat;        // pressed plus auto-repeat of held buttons
    uint32_t previousHeld;  // held of the previous frame as the builder computed it
    float leftStickX;       // -1..1, right positive
    float leftStickY;       // -1..1, down positive
    float rightStickX;
    float rightStickY;      // down positive
    float analog[12];       // pressure by button bit, see kAnalogButtonBits
    uint32_t reserved;      // not compared by differs

    // Buttons, sticks and pressures differ (presence, port and reserved are not compared).
    bool differs(const PadState& other) const;
};

inline constexpr int kPadCount = 4;
extern PadState padStates[kPadCount];
// A pad nothing writes: no buttons, centred sticks.
extern const PadState neutralPad;

// The button bit of each analog value (analog[i] belongs to kAnalogButtonBits[i]).
inline constexpr uint32_t kAnalogButtonBits[12] = {0x80, 0x40, 0x100, 0x200, 0x400, 0x800,
                                                   0x2,  0x1,  0x4,   0x8,   0x10,  0x20};

// Buttons of the pad words.
enum PadButton : uint32_t {
    kPadButtonStart = 0x1000,
    kPadButtonBack = 0x2000,
    kPadButtonRightThumb = 0x4000,
    kPadButtonLeftThumb = 0x8000,
    kPadStickUp = 0x100000,
    kPadStickDown = 0x200000,
    kPadStickLeft = 0x400000,
    kPadStickRight = 0x800000,
    kPadStartKept = 0x1000000, // survives clearPadButtons
};
// The camera-centre button (right stick press).
inline constexpr uint32_t kPadCameraCentre = kPadButtonRightThumb;
inline constexpr uint32_t kPadAcceptMask = 0x1008;
inline constexpr uint32_t kPadCancelMask = 0x2002;

// The twelve game actions in the order of a PadButtonMap, then the rest of the keyboard
// actions (26 in all).
enum PadAction : int {
    ActAttack, ActJump, ActBlock, ActHealth, ActMana, ActAutomap, ActMagic, ActAction,
    ActSpellUp, ActSpellDown, ActWeapon1, ActWeapon2, ActInventory, ActPause, ActMoveForward,
    ActMoveBack, ActMoveLeft, ActMoveRight, ActCamLeft, ActCamRight, ActMenuUp, ActMenuDown,
    ActMenuLeft, ActMenuRight, ActAccept, ActBack, kPadActionCount
};
inline constexpr int kPadMappedActions = 12;
// Each player's button mask per mapped action and the key code per action; the front end
// copies the configuration into them when play starts. Defaults are the configuration's.
extern uint32_t padActionMasks[2][kPadMappedActions];
extern int32_t padKeyBindings[kPadActionCount];
void resetPadBindings();

// Key codes of the key name table that the builder reads directly.
inline constexpr int kKeyEsc = 53;
inline constexpr int kKeyLeftMouse = 128;
inline constexpr int kKeyRightMouse = 129;
inline constexpr int kKeyWheelUp = 131;
inline constexpr int kKeyWheelDown = 132;

// The rumble of one port: the full-strength motor's frames, the variable motor's frames with
// its strength and loss per frame, and the speeds last sent.
struct PadRumble {
    int32_t fullFrames;
    int32_t framesLeft;
    float strength;
    float decrement;
    uint16_t sentSpeeds[2];
    uint32_t feedback[2];
};
extern PadRumble padRumble[kPadCount];

// The one-frame input filter: set by the camera while every hero is dead; the next build
// keeps only accept, cancel and start, zeroes sticks and pressures, and clears it.
extern int32_t padLockFlag;
// The clear-frames countdown (held to 30): while above 0 every build clears the buttons. A
// screen that closes sets it, so that the buttons which closed it do not reach the game.
inline constexpr int32_t kPadClearOnCloseFrames = 15;
extern int32_t padClearFrames;
// Start-gate counter: while non-zero start does not reach `held`.
extern int32_t pauseButtonHold;
// Which input was used last: key names or button glyphs in texts, mouse aiming.
extern int32_t mouseKeyboardActive;
extern int32_t controllerActive;
// Set by a channelled spell each frame: the left mouse button steers instead of the right.
extern int32_t continuousCastFlag;
// The mouse points at the first hero's usable object.
extern int32_t mouseOverUsable;
// Frames before a mouse click may attack or cast again.
extern int32_t actionClickCooldown;

// What the keyboard and mouse do in pad 0 this frame.
enum PadInputMode : int {
    PadModeMenu = 1,    // a menu scene of the front end
    PadModeMovie = 2,   // the keyboard's skip on: a cut scene, a movie with cutSceneInput
    PadModeScreen = 3,  // a front-end screen with button-glyph prompts
    PadModePlay = 4,
    PadModeOther = 5,   // paused by a menu or screen, the shop, a conversation
    PadModeStorage = 6, // a storage screen: the other pauses' keys on its fixed buttons, the new hero's key
};

// Calls from the builder up into the front end, the camera and the view; the game installs
// them. Null members: mode play, no hot zones, no forced prompts, no modal scene, hero at the
// centre.
struct PadInputHooks {
    int (*inputMode)();
    int (*gamePaused)();
    // A modal scene holds the screen: every build clears the buttons while it does.
    int (*modalScene)();
    // The selected hot zone: 0 none or not clickable, 1 clickable, 2 a clickable cancel zone.
    int (*hotZone)();
    // 1 forces key-name prompts, 2 forces button glyphs, 0 neither.
    int (*forcedPrompts)();
    // The virtual controls' menu key repeat: runs once per build; then its up and down pulses.
    void (*runMenuKeyRepeat)();
    int (*menuRepeatPulse)(); // -1 up, +1 down, 0 none
    // A menu key (0 up, 1 down, 2 left, 3 right) went down this frame or its repeat fell due;
    // without it, the bound key going down.
    bool (*menuKeyPressed)(int direction);
    int (*cursorShown)();
    // The first hero on the 640 x 480 virtual screen; false without a hero.
    bool (*heroScreenPosition)(float* x, float* y);
    // The first hero's position, and the ground point under the mouse at a height.
    bool (*heroPosition)(Vec3* out);
    bool (*mouseGroundPoint)(Vec3* out, const Vec3& reference);
    int16_t (*cameraYaw)();
    int (*vibrationOn)();
};
PadInputHooks setPadInputHooks(const PadInputHooks& hooks);

// The per-frame build.
void updatePadStates();
// held, pressed and repeat of the four records keep only kPadStartKept; repeat counters 0.
void clearPadButtons();
// Start leaves the three words of all records; the start gate counter becomes 8.
void suppressStartButton();
void resetPadState(int slot);
void swapPadStates(int a, int b);
// Among slots 1-3 the present one with the lowest port below 1000 (slot 1 if none lower)
// is swapped into slot 1.
void selectSecondPlayerPad();
// The radial dead zone of 0.35, rescaled to reach 1 at full tilt.
void applyStickDeadZone(int16_t x, int16_t y, float* outX, float* outY);

// Rumble for `seconds` at `strength` (only with the vibration option on); a shorter request
// leaves a running one alone.
void startPadRumble(int pad, float seconds, float strength);
// The pressure of the first button of the mask in the builder's order; 0 for none.
float analogButtonValue(const PadState& pad, uint32_t mask);

// Key bits of the port's first slot: down now; set before and clear now; any of 0..134 went
// down this frame.
bool isKeyDown(int key);
bool keyJustReleased(int key);
bool anyKeyJustPressed();

// Drops the saved copy and the builder's counters (start-up and tests).
void resetPadBuilder();
