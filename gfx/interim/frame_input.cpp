#include "gfx/interim/frame_input.h"

#include "port/window/platform_window.h"

#include <SDL2/SDL.h>

// Interim: no pads or controllers yet.
void updatePadsForFrame() {}

float interimMouseScale[2] = {1.0f, 1.0f};

void setInputMouseScale(float x, float y) {
    interimMouseScale[0] = x;
    interimMouseScale[1] = y;
}

// Interim: only size changes are acted on; every other event is dropped.
void pumpFrameEvents(PlatformWindow& window) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            onWindowSizeChanged(window, e.window.data1, e.window.data2);
    }
}
