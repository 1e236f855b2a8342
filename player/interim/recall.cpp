// Interim: the recall state and the pad builder (see the header).
#include "player/interim/recall.h"

#include "player/interim/pad_state.h"
#include "port/input/input_devices.h"

uint8_t recallSecondFlag = 0;
Vec3 recallPositions[2] = {};
int32_t recallWords[4][2] = {};

void updateRecall() {}

void updatePadStates() {
    InputDevices* devices = InputDevices::s_pInstance;
    for (int i = 0; i < kPadCount; ++i) {
        PadState& pad = padStates[i];
        pad.port = i;
        pad.previousHeld = pad.held;
        if (!devices) {
            pad.held = pad.pressed = pad.released = pad.repeat = 0;
            continue;
        }
        PadSlot& slot = *padSlotAt(devices, i);
        updatePadSnapshot(*devices, slot);
        pad.held = slot.current;
        pad.pressed = slot.pressed;
        pad.released = slot.released;
        pad.repeat = slot.pressed;
        pad.leftStickX = slot.leftStickX;
        pad.leftStickY = slot.leftStickY;
        pad.rightStickX = slot.rightStickX;
        pad.rightStickY = slot.rightStickY;
    }
}

int32_t streamEquippedArmor(Player*) { return 0; }
