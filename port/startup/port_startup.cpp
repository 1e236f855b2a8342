#include "port/startup/port_startup.h"

#include "port/events/event_listeners.h"
#include "port/file/file.h"
#include "port/input/input_devices.h"
#include "port/mem/heap.h"
#include "port/running_flag.h"
#include "port/startup/app_info.h"
#include "port/startup/user_folder_rule.h"
#include "port/store/store_standin.h"
#include "port/thread/main_thread.h"
#include "port/time/port_time.h"
#include "port/window/platform_window.h"

#include <cstdio>
#include <cstdlib>

int readAppInfo() {
    // The per-user folder is not known yet, so this reads the working directory's copy.
    KOT::File file;
    bool open = file.open("kotappinfo", KOT::kFileRead) != 0;
    AppInfoTitleReader reader;
    uint8_t byte = 0;
    while (open && file.read(&byte, 1) == 1) reader.feed(byte);
    setAppTitle(reader.title());
    createMainThread();
    readTimeBase();
    if (open) file.close();
    return 0;
}

namespace {

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool displayNamed() {
    // A driver named by the user is taken as asked (the off-screen one included); otherwise
    // SDL would fall back to its off-screen driver and the game would run unseen.
    return environmentSet("SDL_VIDEODRIVER") || environmentSet("DISPLAY") ||
           environmentSet("WAYLAND_DISPLAY");
}

int portStartup() {
    initMainHeap();
    readAppInfo();
    eventListenerRegistry();
    StoreStandIn::SteamAPI_Init(); // the program also runs without a store client
    addEventListener(quitListener, &runningFlag, kEventListenerQuit);
    setupUserFolder();

    if (!displayNamed()) {
        std::fprintf(stderr, "krux: no display: DISPLAY and WAYLAND_DISPLAY are unset; krux needs a "
                             "graphical session (or a virtual one: xvfb-run krux)\n");
        return 1;
    }
    PlatformWindow::create();
    if (PlatformWindow* window = PlatformWindow::instance()) {
        WindowParams params; // 60 Hz, 1280 x 720, full screen
        WindowError error;
        if (!createMainWindow(*window, params, error)) {
            std::fprintf(stderr, "krux: cannot open the window (%s): %s\n", error.step,
                         error.message);
            return 1;
        }
    }
    createInputDevices();
    return 0;
}
