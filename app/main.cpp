// Program entry: port start-up, then the game; the exit code is 0 whatever the game did.
#include "game/game_main.h"
#include "gfx/device.h"
#include "port/input/input_script_seam.h"
#include "port/startup/port_startup.h"

#include <cstdlib>

int main(int argc, char** argv) {
    if (portStartup() != 0) return 1;
    if (!loadInputScriptFromEnvironment()) return 1;
    ProgramInstance::create();
    ProgramInstance::instance(); // reports when it could not be made
    gameMain(argc, argv);
    // The render thread stops before the exit handlers run: a frame it is still drawing may
    // have the OpenGL driver compile a shader while the driver's libraries are torn down.
    stopDeviceThread(gDevice);
    // A test seam: the shader cache's counters of the run (the warm start's check) and the
    // inverted scissors the device clamped (the screen tour's check: none).
    if (const char* report = std::getenv("KRUX_SHADER_CACHE_REPORT"); report && *report) {
        printShaderCacheCounts(gDevice);
        printInvertedScissorCount(gDevice);
    }
    return 0;
}
