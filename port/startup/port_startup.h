#pragma once
// Port start-up: everything the game main routine takes for granted, in this order: the main
// heap, the application information and the main thread's time base, the event-listener
// registry, the store, the quit listener, the per-user folder, the window, the input devices.
#include "kot/patterns/singleton.h"

// Reads "kotappinfo" (the title), makes MainThread and takes the time base. Returns 0.
int readAppInfo();

// Returns 0, or 1 when there is no display or the window could not be opened (the reason is
// printed on stderr).
int portStartup();

// True when a display (DISPLAY or WAYLAND_DISPLAY) or a video driver (SDL_VIDEODRIVER) is set.
bool displayNamed();

// An empty singleton the entry routine makes after start-up; other code checks it exists.
class ProgramInstance : public KOT::Singleton<ProgramInstance> {};
