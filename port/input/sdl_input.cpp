/*
 * Turns scripted input into SDL's own channels. Each push helper zero-initialises an SDL_Event,
 * fills only the type and the fields it takes, and queues it through pushEvent, so window id,
 * timestamp and modifiers stay zero. Virtual controllers get every game-controller axis and button
 * and no hats. After each button or axis change, SDL_GameControllerUpdate runs so the change
 * becomes controller events at once; a null controller is ignored.
 */
#include "port/input/sdl_input.h"

namespace inputscript {

// SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative value
// on error; only 1 counts as success.
bool pushEvent(SDL_Event event) { return SDL_PushEvent(&event) == 1; }

bool pushKey(SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    return pushEvent(e);
}

bool pushMouseButton(uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return pushEvent(e);
}

bool pushWheel(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    return pushEvent(e);
}

bool pushMotion(int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return pushEvent(e);
}

int attachVirtualController() {
    return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                     SDL_CONTROLLER_BUTTON_MAX, 0);
}

void detachVirtualController(int deviceIndex) { SDL_JoystickDetachVirtual(deviceIndex); }

void setControllerButton(SDL_GameController* controller, SDL_GameControllerButton button, bool down) {
    if (!controller) return;
    SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(controller), button, down);
    SDL_GameControllerUpdate();
}

void setControllerAxis(SDL_GameController* controller, SDL_GameControllerAxis axis, int16_t value) {
    if (!controller) return;
    SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(controller), axis, value);
    SDL_GameControllerUpdate();
}

} // namespace inputscript
