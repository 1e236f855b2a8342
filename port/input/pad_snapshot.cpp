// Once per presented frame for each port: raw state into bits with edges, sticks, mouse
// samples and key sets; then the slots' virtual controllers.
#include "port/input/input_devices.h"

#include <algorithm>
#include <cstring>

namespace {

// A mapping entry's output is an OR-able bit mask for kOutputBit and a stick index 0..3 for
// kOutputStick.
enum OutputKind : int32_t { kOutputBit = 0, kOutputStick = 1 };

struct MappingEntry {
    int32_t sourceKind;
    int32_t outputKind;
    int32_t sourceIndex;
    uint32_t output; // bit mask, or stick output 0..3
    int32_t mode;    // 1: only the upper half of the travel counts (triggers)
};

// SDL buttons 15 to 20 have bindings but no entry, so they set nothing.
const MappingEntry kDefaultMapping[] = {
    {kBindingButton, kOutputBit, 0, kPadA, 0},
    {kBindingButton, kOutputBit, 1, kPadB, 0},
    {kBindingButton, kOutputBit, 2, kPadX, 0},
    {kBindingButton, kOutputBit, 3, kPadY, 0},
    {kBindingButton, kOutputBit, 4, kPadBack, 0},
    {kBindingButton, kOutputBit, 5, kPadGuide, 0},
    {kBindingButton, kOutputBit, 6, kPadStart, 0},
    {kBindingButton, kOutputBit, 7, kPadLeftThumb, 0},
    {kBindingButton, kOutputBit, 8, kPadRightThumb, 0},
    {kBindingButton, kOutputBit, 9, kPadLeftShoulder, 0},
    {kBindingButton, kOutputBit, 10, kPadRightShoulder, 0},
    {kBindingButton, kOutputBit, 11, kPadUp, 0},
    {kBindingButton, kOutputBit, 12, kPadDown, 0},
    {kBindingButton, kOutputBit, 13, kPadLeft, 0},
    {kBindingButton, kOutputBit, 14, kPadRight, 0},
    {kBindingAxis, kOutputStick, 0, 0, 0},
    {kBindingAxis, kOutputStick, 1, 1, 0},
    {kBindingAxis, kOutputStick, 2, 2, 0},
    {kBindingAxis, kOutputStick, 3, 3, 0},
    {kBindingAxis, kOutputBit, 4, kPadLeftTrigger, 1},
    {kBindingAxis, kOutputBit, 5, kPadRightTrigger, 1},
};

// SDL's y axes point down; the console's point up.
const float kStickScale[4] = {1.0f, -1.0f, 1.0f, -1.0f};

// Output indexes outside 0..3 give null, so bitsFromBindings writes no stick for them.
float* stickOutput(PadSlot& slot, uint32_t output) {
    switch (output) {
    case 0: return &slot.leftStickX;
    case 1: return &slot.leftStickY;
    case 2: return &slot.rightStickX;
    case 3: return &slot.rightStickY;
    default: return nullptr;
    }
}

// Tracks the left button across the samples. On the snapshot it goes down, Down and, once an up
// was seen, Press take the current sample. While it is held, Held takes the previous sample and
// Press is cleared, so a press lasts one snapshot. On the snapshot it comes up, Release takes the
// last held sample for that snapshot only. buttonUpSeen is never cleared here.
void updateMouseSamples(PadSlot& slot) {
    MouseSample* m = slot.mouse;
    bool downNow = m[kMouseCurrent].buttons & kMouseLeft;
    bool downBefore = m[kMousePrevious].buttons & kMouseLeft;
    if (!downNow) slot.buttonUpSeen = 1;
    if (downNow) {
        if (downBefore) {
            m[kMousePress].buttons = 0;
        } else {
            m[kMouseDown] = m[kMouseCurrent];
            // A button held since before the first snapshot is no press.
            if (slot.buttonUpSeen) m[kMousePress] = m[kMouseCurrent];
            else m[kMousePress].buttons &= ~uint32_t(kMouseLeft);
        }
        m[kMouseHeld] = m[kMousePrevious];
    } else {
        if (downBefore) m[kMouseRelease] = m[kMousePrevious];
        else m[kMouseRelease].buttons = 0;
        m[kMousePress].buttons = 0;
    }
}

// Each usable row is normalised to t in 0..1 and fed to every matching entry. Example: minimum 0,
// maximum 255 and value 200 give t ≈ 0.78, which is above 0.5, so a bit entry sets its mask; a
// stick entry writes 2t - 1 ≈ 0.57, negated for the y sticks.
uint32_t bitsFromBindings(PadSlot& slot) {
    uint32_t bits = 0;
    for (int32_t r = 0; r < slot.bindingCount; ++r) {
        const BindingRow& row = slot.bindings[r];
        // An empty or inverted range would divide by zero or flip the scale.
        if (row.maximum <= row.minimum) continue;
        for (const MappingEntry& e : kDefaultMapping) {
            if (e.sourceKind != row.kind || e.sourceIndex != row.index) continue;
            int32_t v = std::clamp(row.value, row.minimum, row.maximum);
            // The 64-bit subtraction keeps a range as wide as the whole int32 span from
            // overflowing.
            float t = float(int64_t(v) - row.minimum) / float(int64_t(row.maximum) - row.minimum);
            if (e.mode == 1) {
                // Only the upper half counts: raw t 0.9 becomes 0.8 and sets the bit, while raw
                // 0.6 becomes 0.2 and does not. Anything not above the middle is skipped, so the
                // bit needs a raw t above 0.75.
                t = (t - 0.5f) * 2.0f;
                if (t < 0.00001f) continue;
            }
            if (e.outputKind == kOutputBit) {
                if (t > 0.5f) bits |= e.output;
            } else if (float* stick = stickOutput(slot, e.output)) {
                *stick = (2.0f * t - 1.0f) * kStickScale[e.output];
            }
        }
    }
    return bits;
}

} // namespace

// Sticks reset and the current sample and keys move to previous before the block is read. The
// block's one-shot fields are cleared after being copied, and edges come last from the merged
// bits.
void updatePadSnapshot(InputDevices& devices, PadSlot& slot) {
    KeyboardMouseBlock& block = devices.block;
    // Both sticks restart at rest, so a removed controller leaves no stick deflected.
    slot.leftStickX = slot.leftStickY = 0.0f;
    slot.rightStickX = slot.rightStickY = 0.0f;
    slot.mouse[kMousePrevious] = slot.mouse[kMouseCurrent];
    std::memcpy(slot.previousKeys, slot.keys, kKeySetBytes);

    MouseSample& now = slot.mouse[kMouseCurrent];
    now.x = int16_t(int32_t(float(block.mouseX) * block.mouseScaleX));
    now.y = int16_t(int32_t(float(block.mouseY) * block.mouseScaleY));
    now.buttons = block.mouseButtons;
    slot.relativeX = block.relativeX * block.mouseScaleX;
    slot.relativeY = block.relativeY * block.mouseScaleY;

    // Mouse buttons 0..6 are mirrored into the key set at bit kMouseKeyBitBase + i, in byte bit /
    // 8 with mask 1 << (bit % 8); bit 13, for example, would be byte 1, mask 0x20.
    for (int32_t i = 0; i < 7; ++i) {
        int32_t bit = kMouseKeyBitBase + i;
        uint8_t mask = uint8_t(1u << (bit % 8));
        if (block.mouseButtons & (1u << i)) block.keys[bit / 8] |= mask;
        else block.keys[bit / 8] &= uint8_t(~mask);
    }
    // Wheel bits and relative motion are consumed here, so when updatePadsForFrame walks several
    // slots only the first slot sees them.
    block.mouseButtons &= ~uint32_t(kMouseWheelBits);
    block.relativeX = block.relativeY = 0.0f;
    // A key that went down and up again since the last snapshot is down for this one.
    for (int32_t i = 0; i < kKeySetBytes; ++i) slot.keys[i] = block.keys[i] | slot.latchedKeys[i];
    std::memset(slot.latchedKeys, 0, kKeySetBytes);

    updateMouseSamples(slot);
    slot.mouseDeltaX = int32_t(now.x) - slot.mouse[kMousePrevious].x;
    slot.mouseDeltaY = int32_t(now.y) - slot.mouse[kMousePrevious].y;

    uint32_t bits = bitsFromBindings(slot);
    for (KOT::VirtualController* vc = slot.controllers.first(); vc; vc = vc->next())
        bits |= vc->buttons(&slot);

    // Example: before 0b0110 and bits 0b0011 give pressed 0b0001 and released 0b0100.
    // releasedSince only gains bits here.
    uint32_t before = slot.current;
    slot.pressed = bits & ~before;
    slot.released = before & ~bits;
    slot.current = bits;
    slot.releasedSince |= ~bits;
}

// Every slot's snapshot is taken before any virtual controller's update runs, so each update sees
// fresh state for all slots. With no InputDevices instance nothing happens.
void updatePadsForFrame() {
    InputDevices* devices = InputDevices::s_pInstance;
    if (!devices) return;
    for (PadSlot& slot : devices->slots) updatePadSnapshot(*devices, slot);
    for (PadSlot& slot : devices->slots)
        for (KOT::VirtualController* c = slot.controllers.first(); c; c = c->next())
            c->update(&slot);
}
