// Interim: the least game main, replaced by the game flow.
#include "engine/interim/game_main.h"

#include "port/input/input_devices.h"
#include "port/running_flag.h"
#include "port/time/port_time.h"
#include "port/window/platform_window.h"

#include <cstdio>

int gameMain(int, char**) {
    std::printf("krux: interim game main running\n");
    std::fflush(stdout);
    PlatformWindow* window = PlatformWindow::s_pInstance;
    InputDevices* devices = InputDevices::s_pInstance;
    while (runningFlag) {
        pumpEvents();
        if (devices)
            for (PadSlot& slot : devices->slots) updatePadSnapshot(*devices, slot);
        if (!window || !window->window) {
            SDL_Delay(16);
            continue;
        }
        glViewport(0, 0, window->windowWidth, window->windowHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        swapWindow(*window);
        int64_t last = window->lastFrameTime;
        int64_t now = waitFramePeriod(*window);
        // Without swap control (a virtual X server) the swap returns at once: sleep out the
        // rest of a 60 Hz frame so this loop does not spin.
        if (SDL_GL_GetSwapInterval() == 0 && now - last < 16666)
            SDL_Delay(Uint32((16666 - (now - last)) / 1000));
    }
    return 0;
}
