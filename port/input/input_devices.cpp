/*
 * Starts the input singleton, finds pad slots and answers the console-style pad queries from each
 * slot's snapshot. Before createInputDevices runs, padSlotAt and getPadState give null or
 * kPadNotConnected and getConnectedPads gives only bit 0. getPadState reads the port from the
 * caller's handle, translates the slot's current bit word through two tables into the console
 * record's button word and analog bytes, and scales the stick floats to 16-bit values.
 */
#include "port/input/input_devices.h"

#include "kot/system/assert.h"
#include "port/mem/heap.h"

#include <cstring>

namespace KOT {
uint32_t VirtualController::buttons(PadSlot*) { return 0; }
int32_t VirtualController::update(PadSlot*) { return 0; }
} // namespace KOT

PadSlot::~PadSlot() {
    // Capacity above zero marks an owned block, the same test closeController makes before
    // freeing; it resets capacity to 0, so a closed slot is not freed twice.
    if (bindingCapacity > 0) memFree(bindings);
}

InputDevices* createInputDevices() {
    InputDevices* devices = InputDevices::create();
    if (!InputDevices::instance()) return nullptr; // reported
    devices->block = KeyboardMouseBlock{};
    // Fails where the video driver has no relative mode (or no video is up): nothing to do.
    SDL_SetRelativeMouseMode(SDL_TRUE);
    SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    // openController passes the port as SDL's device index, so slot n opens device n.
    for (int32_t i = 0; i < kPadSlotCount; ++i) devices->slots.data()[i].port = i;
    return devices;
}

InputDevices* inputDevicesInstance() { return InputDevices::instance(); }

PadSlot* padSlotAt(InputDevices* devices, int32_t index) {
    bool inside = index >= 0 && index < kPadSlotCount;
    KOT_ASSERT_TEXT(inside, "idx >= 0 && idx < SIZE");
    if (!inside || !devices) return nullptr;
    return &devices->slots.data()[index];
}

uint32_t getConnectedPads() {
    uint32_t mask = 1; // port 0 plays with keyboard and mouse
    InputDevices* devices = InputDevices::s_pInstance;
    if (!devices) return mask;
    for (int32_t i = 1; i < kPadSlotCount; ++i)
        if (devices->slots.data()[i].controller) mask |= 1u << i;
    return mask;
}

namespace {

PadSlot* slotOfHandle(const void* handle) {
    int32_t port = -1;
    // The port is copied rather than read through a cast, so the handle needs no alignment; a null
    // handle leaves -1, which padSlotAt rejects.
    if (handle) std::memcpy(&port, handle, sizeof port);
    return padSlotAt(InputDevices::instance(), port);
}

struct DigitalBit {
    uint32_t slotBit;
    uint16_t stateBit;
};
// For example kPadUp, 0x0040 in the slot, becomes 0x0001 in the console word.
const DigitalBit kDigitalBits[] = {
    {kPadUp, 0x0001},        {kPadDown, 0x0002},      {kPadLeft, 0x0004},
    {kPadRight, 0x0008},     {kPadStart, 0x0010},     {kPadBack, 0x0020},
    {kPadLeftThumb, 0x0040}, {kPadRightThumb, 0x0080},
};
const uint32_t kAnalogBits[8] = {kPadA,           kPadB,           kPadX,
                                 kPadY,           kPadRightTrigger, kPadLeftTrigger,
                                 kPadLeftShoulder, kPadRightShoulder};

// The stick range -1..1 becomes -32767..32767; 0.5 gives 16383 after truncation.
int16_t thumb(float value) { return int16_t(value * 32767.0f); }

} // namespace

int32_t getPadState(const void* handle, PadConsoleState* state) {
    PadSlot* slot = slotOfHandle(handle);
    if (!slot || !state) return kPadNotConnected;
    uint16_t buttons = 0;
    for (const DigitalBit& d : kDigitalBits)
        if (slot->current & d.slotBit) buttons |= d.stateBit;
    state->buttons = buttons;
    for (int i = 0; i < 8; ++i) state->analog[i] = (slot->current & kAnalogBits[i]) ? 255 : 0;
    state->thumbLX = thumb(slot->leftStickX);
    state->thumbLY = thumb(slot->leftStickY);
    state->thumbRX = thumb(slot->rightStickX);
    state->thumbRY = thumb(slot->rightStickY);
    return 0;
}

int32_t setPadRumble(const void* handle, void* feedback) {
    PadSlot* slot = slotOfHandle(handle);
    if (!slot) return kPadNotConnected;
    // Requests are accepted and dropped; the completion word says done at once.
    if (feedback) std::memset(feedback, 0, sizeof(uint32_t));
    return 0;
}

bool keyJustPressed(const PadSlot& slot, int32_t key) {
    if (key < 0 || key >= kKeyBitCount) return false;
    // Bit n is bit n % 8 of byte n / 8: key 130 tests byte 16 with mask 0x04.
    uint8_t mask = uint8_t(1u << (key % 8));
    return (slot.keys[key / 8] & mask) && !(slot.previousKeys[key / 8] & mask);
}
