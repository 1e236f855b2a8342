#pragma once
// The console controller interface over SDL game controllers, the keyboard and the mouse:
// four pad slots, one shared keyboard and mouse block, per-frame snapshots with edge bits.
#include "kot/patterns/singleton.h"
#include "kot/templates/array.h"
#include "kot/templates/linkedlist.h"
#include "port/input/virtual_controller.h"

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>

constexpr int32_t kPadSlotCount = 4;
constexpr int32_t kKeySetBytes = 17; // 136 key bits
constexpr int32_t kKeyBitCount = kKeySetBytes * 8;

// Key bits 128 to 134 mirror the mouse button word's bits 0x01 to 0x40.
enum MouseButtonBits : uint32_t {
    kMouseLeft = 0x01,
    kMouseRight = 0x02,
    kMouseMiddle = 0x04,
    kMouseWheelUp = 0x08,    // wheel y > 0
    kMouseWheelDown = 0x10,  // wheel y < 0
    kMouseWheelLeft = 0x20,  // wheel x < 0
    kMouseWheelRight = 0x40, // wheel x > 0
    kMouseWheelBits = 0x78,
};
constexpr int32_t kMouseKeyBitBase = 128;

// Pad bits of a slot (the console's button layout).
enum PadBits : uint32_t {
    kPadA = 0x0001,
    kPadB = 0x0002,
    kPadX = 0x0004,
    kPadY = 0x0008,
    kPadLeftShoulder = 0x0010,
    kPadRightShoulder = 0x0020,
    kPadUp = 0x0040,
    kPadDown = 0x0080,
    kPadLeft = 0x0100,
    kPadRight = 0x0200,
    kPadBack = 0x0400,
    kPadStart = 0x0800,
    kPadLeftTrigger = 0x1000,
    kPadRightTrigger = 0x2000,
    kPadLeftThumb = 0x4000,
    kPadRightThumb = 0x8000,
    kPadGuide = 0x10000,
};

struct MouseSample {
    int16_t x;
    int16_t y;
    uint32_t buttons;
};

enum MouseSampleIndex : int32_t {
    kMouseCurrent = 0,
    kMousePrevious = 1,
    kMousePress = 2,   // where the left button went down, for the one snapshot it did
    kMouseRelease = 3, // where it was last down, for the one snapshot it came up
    kMouseDown = 4,    // where it last went down
    kMouseHeld = 5,    // previous sample while held
    kMouseSampleCount = 6,
};

enum BindingKind : int32_t { kBindingButton = 0, kBindingAxis = 1 };

struct BindingRow {
    int32_t minimum;
    int32_t maximum;
    int32_t kind;
    int32_t index; // SDL button or axis number
    int32_t value; // last reported value
};

constexpr int32_t kControllerButtonRows = 21; // rows 0..20: SDL buttons 0..20
constexpr int32_t kControllerAxisRows = 6;    // rows 21..26: SDL axes 0..5
constexpr int32_t kDefaultBindingCount = kControllerButtonRows + kControllerAxisRows;

class PadSlot {
public:
    PadSlot() = default;
    ~PadSlot();
    PadSlot(const PadSlot&) = delete;
    PadSlot& operator=(const PadSlot&) = delete;

    int32_t port = -1;
    uint32_t pressed = 0;  // became set in this snapshot
    uint32_t released = 0; // became clear in this snapshot
    uint32_t current = 0;
    float leftStickX = 0, leftStickY = 0; // -1..1, y up
    uint32_t releasedSince = 0;           // ORed with ~current every snapshot, never cleared
    MouseSample mouse[kMouseSampleCount] = {};
    int32_t mouseDeltaX = 0, mouseDeltaY = 0;
    float relativeX = 0, relativeY = 0; // scaled relative motion
    float rightStickX = 0, rightStickY = 0;
    uint8_t keys[kKeySetBytes] = {};
    uint8_t previousKeys[kKeySetBytes] = {};
    // Keys that went down since this slot's last snapshot: a press and release between two
    // snapshots still shows the key down in the next one.
    uint8_t latchedKeys[kKeySetBytes] = {};
    KOT::LinkedList<KOT::VirtualController> controllers;
    int32_t buttonUpSeen = 0; // the left mouse button has been seen up
    int32_t bindingCount = 0;
    int32_t bindingCapacity = 0;
    BindingRow* bindings = nullptr;
    SDL_GameController* controller = nullptr;
};

// The keyboard and mouse block shared by all four ports.
struct KeyboardMouseBlock {
    int16_t mouseX = 0, mouseY = 0;
    uint32_t mouseButtons = 0;
    float relativeX = 0, relativeY = 0; // of the last motion event
    uint8_t keys[kKeySetBytes] = {};
    float mouseScaleX = 1.0f, mouseScaleY = 1.0f;
};

class InputDevices : public KOT::Singleton<InputDevices> {
public:
    KOT::Array<PadSlot, kPadSlotCount> slots;
    KeyboardMouseBlock block;
};

// Start-up step: makes the singleton, sets the mouse scales to 1, turns on relative mouse mode
// (ignored where the video driver cannot), starts SDL's joystick and game-controller
// subsystems and numbers the ports 0 to 3.
InputDevices* createInputDevices();
InputDevices* inputDevicesInstance();

// The slot of a port; null (after the array check's report) outside 0 to 3.
PadSlot* padSlotAt(InputDevices* devices, int32_t index);

// Key bit of an SDL scancode, or -1 for keys that set none.
int32_t keyBitOfScancode(SDL_Scancode scancode);
int32_t scancodeTableSize();

// Applies one SDL event to the block and the slots' bindings.
void handleInputEvent(InputDevices& devices, const SDL_Event& event);

// Opens the game controller whose device index is the slot's port and installs the default
// bindings; a controller already open in the slot is closed first.
bool openController(PadSlot& slot);
// Frees the bindings and closes the controller.
void closeController(PadSlot& slot);

// Turns the raw state into the slot's snapshot: bits with edges, sticks, mouse samples, keys.
void updatePadSnapshot(InputDevices& devices, PadSlot& slot);
// Once per presented frame: the four pad snapshots in port order, then every virtual
// controller of every slot (the game's controls draw the mouse cursor there, so it is part of
// the frame). Nothing before the devices exist.
void updatePadsForFrame();

// Bit 0 always; bit n when slot n has an open controller.
uint32_t getConnectedPads();

// The console's pad state record.
struct PadConsoleState {
    uint32_t packetNumber; // not written
    uint16_t buttons;
    uint8_t analog[8];
    int16_t thumbLX, thumbLY, thumbRX, thumbRY;
};
static_assert(offsetof(PadConsoleState, buttons) == 4 && offsetof(PadConsoleState, analog) == 6 &&
              offsetof(PadConsoleState, thumbLX) == 14 && offsetof(PadConsoleState, thumbRY) == 20);

// The console's "device not connected" result for a port outside 0 to 3.
constexpr int32_t kPadNotConnected = 1167;

// handle's first 32-bit word is the port. 0, or kPadNotConnected (reported, state untouched).
int32_t getPadState(const void* handle, PadConsoleState* state);
// Accepts and drops the request: writes 0 (completed) into feedback's first word.
int32_t setPadRumble(const void* handle, void* feedback);

// Key bit set in the slot's current key set and clear in its previous one.
bool keyJustPressed(const PadSlot& slot, int32_t key);
