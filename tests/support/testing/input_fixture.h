#pragma once
// Input through real SDL: virtual game controllers and pushed key, mouse and wheel events.
#include "port/input/input_devices.h"

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Attaches a virtual game controller; returns its device index.
    int attachController();
    void detachController(int deviceIndex);

    void pushKey(SDL_Scancode scancode, bool down);
    void pushMouseButton(uint8_t button, bool down);
    void pushWheel(int x, int y);
    void pushMotion(int x, int y, int xrel, int yrel);
    void pushEvent(SDL_Event event);

    // Drives a controller held in a slot, then lets SDL turn it into events.
    void setButton(PadSlot& slot, SDL_GameControllerButton button, bool down);
    void setAxis(PadSlot& slot, SDL_GameControllerAxis axis, int16_t value);
    SDL_JoystickID instanceOf(PadSlot& slot);

    // pumpEvents, then one snapshot for ports 0 to 3, as each presented frame does.
    void frame();

    PadSlot& slot(int port) { return devices->slots.data()[port]; }
    static bool key(const PadSlot& slot, int bit) { return slot.keys[bit / 8] & (1u << (bit % 8)); }

    InputDevices* devices = nullptr;
    std::vector<int> attached;
};

} // namespace testsupport
