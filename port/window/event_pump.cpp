// Drains SDL's queue once per presented frame.
#include "port/input/input_script_seam.h"
#include "port/events/event_listeners.h"
#include "port/input/input_devices.h"
#include "port/store/store_standin.h"
#include "port/window/platform_window.h"

void pumpEvents() {
    // The input script's frame is played before polling, ahead of this frame's real events.
    playInputScriptFrame();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: fireEventListeners(kEventListenerQuit); break;
        case SDL_WINDOWEVENT:
            // Size changes reach the window singleton only when it exists; other window events are
            // dropped.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && PlatformWindow::s_pInstance)
                onWindowSizeChanged(*PlatformWindow::s_pInstance, event.window.data1,
                                    event.window.data2);
            break;
        default:
            // Every other event type goes to the input devices, and is dropped while they do not
            // exist.
            if (InputDevices::s_pInstance) handleInputEvent(*InputDevices::s_pInstance, event);
            break;
        }
    }
    StoreStandIn::SteamAPI_RunCallbacks();
}
