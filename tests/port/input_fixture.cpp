/*
 * Provides the gtest fixture shared by the input tests. SetUp builds fresh input devices; TearDown
 * closes the controllers, detaches virtual joysticks, drains SDL's queue, destroys the devices and
 * shuts the controller subsystems down. The helpers feed synthetic keyboard, mouse and
 * virtual-controller input into SDL. A change shows in slot state only after the next frame(),
 * which pumps events and refreshes every slot's snapshot. attached holds the device indices of
 * virtual controllers still present, so TearDown can remove them.
 */
#include "tests/port/input_fixture.h"

#include "port/mem/heap.h"
#include "port/window/platform_window.h"

#include <algorithm>

namespace testsupport {

void InputTest::SetUp() {
    // Clearing the shared instance pointer before and after each test keeps one test's devices
    // from being seen by the next.
    InputDevices::s_pInstance = nullptr;
    devices = createInputDevices();
    ASSERT_NE(devices, nullptr);
    frame(); // settles the events of start-up
}

void InputTest::TearDown() {
    if (!devices) return;
    for (PadSlot& s : devices->slots) closeController(s);
    // Going from the last index down means no device index shifts before it has been detached.
    for (int i = int(attached.size()) - 1; i >= 0; --i) SDL_JoystickDetachVirtual(attached[i]);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    InputDevices::s_pInstance = nullptr;
    // The object is destroyed by an explicit destructor call followed by memFree, not by delete.
    devices->~InputDevices();
    memFree(devices);
    devices = nullptr;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

int InputTest::attachController() {
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    if (index >= 0) attached.push_back(index);
    return index;
}

void InputTest::detachController(int deviceIndex) {
    SDL_JoystickDetachVirtual(deviceIndex);
    attached.erase(std::remove(attached.begin(), attached.end(), deviceIndex), attached.end());
}

void InputTest::pushEvent(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

void InputTest::pushKey(SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    pushEvent(e);
}

void InputTest::pushMouseButton(uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    pushEvent(e);
}

void InputTest::pushWheel(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    pushEvent(e);
}

void InputTest::pushMotion(int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    pushEvent(e);
}

void InputTest::setButton(PadSlot& s, SDL_GameControllerButton button, bool down) {
    ASSERT_NE(s.controller, nullptr);
    SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(s.controller), button, down);
    SDL_GameControllerUpdate();
}

void InputTest::setAxis(PadSlot& s, SDL_GameControllerAxis axis, int16_t value) {
    ASSERT_NE(s.controller, nullptr);
    SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(s.controller), axis, value);
    SDL_GameControllerUpdate();
}

SDL_JoystickID InputTest::instanceOf(PadSlot& s) {
    return s.controller ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s.controller)) : -1;
}

void InputTest::frame() {
    pumpEvents();
    for (PadSlot& s : devices->slots) updatePadSnapshot(*devices, s);
}

} // namespace testsupport
