// What the camera shows on the HUD and starts in the save flows.
#include "game/game_main.h"

#include "camera/camera_hooks.h"
#include "frontend/hud.h"
#include "port/input/input_script_seam.h"
#include "save/load_save_task.h"

void installCameraHooks() {
    cameraHooks.showNoCameraHint = [](int32_t player, int32_t frames) {
        hudIndicatorTimers[player][kIndicatorNoCamera] = frames;
    };
    cameraHooks.startDeathMenu = [] {
        startLoadSaveOperation(kLoadSaveDeathMenu, requestingPlayer);
        // A test's milestone: the heroes are dead and the death menu is up.
        if (inputScriptLoaded()) reportMilestone("death menu opened");
    };
}
