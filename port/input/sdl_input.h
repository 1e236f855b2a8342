#pragma once
// Scripted input (the input script seam and the tests): SDL events pushed into SDL's queue
// (the event pump drains them as it drains real ones) and SDL's virtual game controllers.
// Pushed keys and buttons change no SDL keyboard or mouse state, only the events.
#include <SDL2/SDL.h>

#include <cstdint>

namespace inputscript {

// False (with SDL's error) when the queue refuses the event.
bool pushEvent(SDL_Event event);
bool pushKey(SDL_Scancode scancode, bool down);
bool pushMouseButton(uint8_t button, bool down);
bool pushWheel(int x, int y);
// Motion to (x, y) window pixels, with the relative motion given.
bool pushMotion(int x, int y, int xrel, int yrel);

// Attaches a virtual game controller (SDL's automatic mapping); its device index, or -1.
int attachVirtualController();
void detachVirtualController(int deviceIndex);
// Drives an open controller, then lets SDL turn the change into events.
void setControllerButton(SDL_GameController* controller, SDL_GameControllerButton button, bool down);
void setControllerAxis(SDL_GameController* controller, SDL_GameControllerAxis axis, int16_t value);

} // namespace inputscript
