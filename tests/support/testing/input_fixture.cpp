/*
 * A gtest fixture that runs the game's input devices on real SDL. SetUp creates the devices and
 * runs one frame, the helpers push keyboard and mouse events, attach virtual controllers or drive
 * them, and frame() pumps events and then updates each pad slot's snapshot. `attached` records the
 * virtual device indices so TearDown can detach them, newest first, after it closes every slot's
 * controller.
 */
#include "tests/support/testing/input_fixture.h"

#include "port/mem/heap.h"
#include "port/window/platform_window.h"
#include "tests/support/sdl_input.h"

#include <algorithm>

namespace testsupport {

void InputTest::SetUp() {
    // Cleared so that no instance left by an earlier test stays registered.
    InputDevices::s_pInstance = nullptr;
    devices = createInputDevices();
    ASSERT_NE(devices, nullptr);
    frame(); // settles the events of start-up
}

void InputTest::TearDown() {
    if (!devices) return;
    for (PadSlot& s : devices->slots) closeController(s);
    for (int i = int(attached.size()) - 1; i >= 0; --i) SDL_JoystickDetachVirtual(attached[i]);
    SDL_Event e;
    // Drains the events that closing and detaching queued, so they cannot reach the next test.
    while (SDL_PollEvent(&e)) {
    }
    InputDevices::s_pInstance = nullptr;
    devices->~InputDevices();
    memFree(devices);
    devices = nullptr;
    // Shutting down these subsystems lets the next test start with no controllers open.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

int InputTest::attachController() {
    const int index = attachVirtualController();
    EXPECT_GE(index, 0) << SDL_GetError();
    if (index >= 0) attached.push_back(index);
    return index;
}

void InputTest::detachController(int deviceIndex) {
    detachVirtualController(deviceIndex);
    // Erase-remove drops every entry with that index, so TearDown does not detach the device a
    // second time.
    attached.erase(std::remove(attached.begin(), attached.end(), deviceIndex), attached.end());
}

// ASSERT_* in these void helpers only returns from the helper; the calling test goes on unless it
// checks for a fatal failure.
void InputTest::pushEvent(SDL_Event event) { ASSERT_TRUE(testsupport::pushEvent(event)) << SDL_GetError(); }
void InputTest::pushKey(SDL_Scancode scancode, bool down) { ASSERT_TRUE(testsupport::pushKey(scancode, down)); }
void InputTest::pushMouseButton(uint8_t button, bool down) {
    ASSERT_TRUE(testsupport::pushMouseButton(button, down));
}
void InputTest::pushWheel(int x, int y) { ASSERT_TRUE(testsupport::pushWheel(x, y)); }
void InputTest::pushMotion(int x, int y, int xrel, int yrel) {
    ASSERT_TRUE(testsupport::pushMotion(x, y, xrel, yrel));
}

void InputTest::setButton(PadSlot& s, SDL_GameControllerButton button, bool down) {
    ASSERT_NE(s.controller, nullptr);
    setControllerButton(s.controller, button, down);
}

void InputTest::setAxis(PadSlot& s, SDL_GameControllerAxis axis, int16_t value) {
    ASSERT_NE(s.controller, nullptr);
    setControllerAxis(s.controller, axis, value);
}

SDL_JoystickID InputTest::instanceOf(PadSlot& s) {
    // -1 when the slot holds no controller.
    return s.controller ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s.controller)) : -1;
}

void InputTest::frame() {
    pumpEvents();
    for (PadSlot& s : devices->slots) updatePadSnapshot(*devices, s);
}

} // namespace testsupport
