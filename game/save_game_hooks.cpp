// What the save system reads and restores of the camera and the automap, the triggers it
// asks about no-save zones, and the front end's operations and screens it runs.
#include "game/game_main.h"

#include "automap/automap.h"
#include "camera/camera.h"
#include "frontend/death_menu.h"
#include "frontend/front_end_flags.h"
#include "frontend/hero_export.h"
#include "frontend/hero_import.h"
#include "frontend/save_browser_draw.h"
#include "frontend/save_browser_mouse.h"
#include "frontend/virtual_controls.h"
#include "save/load_save_task.h"
#include "save/save_hooks.h"
#include "props/trigger.h"

// readCamera truncates the follow camera's angles to 16 bits. restoreCamera writes the focus at
// once, but leaves the angles in cameraRestore with first field 1, in yaw-then-pitch order, rather
// than writing the follow camera's angles directly.
void installSaveGameHooks() {
    saveGameHooks.readCamera = [](Vec3& focus, uint16_t& pitch, uint16_t& yaw) {
        focus = cameraPosition;
        pitch = uint16_t(followCamera::cameraPitch);
        yaw = uint16_t(followCamera::cameraYaw);
    };
    saveGameHooks.restoreCamera = [](const Vec3& focus, uint16_t pitch, uint16_t yaw) {
        cameraPosition = focus;
        cameraRestore = CameraRestore{1, Angle16(yaw), Angle16(pitch)};
    };
    saveGameHooks.automapMode = [] { return automapMode; };
    saveGameHooks.setAutomapMode = [](int32_t mode) { automapMode = mode; };
    saveGameHooks.exploredCells = []() -> uint8_t* { return exploredMap; };
    saveGameHooks.initAutomap = initAutomap;
    // The inner callback is a captureless lambda, so it cannot hold the visitor. Walk bundles the
    // visitor and its context behind the void pointer. Walk lives on this call's stack, so
    // forEachTriggerZone must finish with it before returning.
    saveGameHooks.forEachTriggerZone = [](SaveZoneVisit visit, void* context) {
        struct Walk {
            SaveZoneVisit visit;
            void* context;
        } walk{visit, context};
        forEachTriggerZone(
            [](const TriggerZone& zone, void* c) {
                const Walk& w = *static_cast<const Walk*>(c);
                w.visit(SaveZone{zone.minX, zone.minY, zone.maxX, zone.maxY, zone.text}, w.context);
            },
            &walk);
    };
}

// The four handlers fill the slots of loadSaveHandlers indexed by load-save state. clearHotZones
// does nothing when there is no virtual-controls instance.
void installSaveScreenHooks() {
    loadSaveHandlers[kLoadSaveDeathMenu] = deathMenuOperation;
    loadSaveHandlers[kLoadSaveContinue] = continueInsaneOperation;
    loadSaveHandlers[kLoadSaveExport] = exportHero;
    loadSaveHandlers[kLoadSaveImport] = importHeroes;
    saveScreenHooks.mouseUsable = mouseUsable;
    saveScreenHooks.clearHotZones = [] {
        if (VirtualControls* controls = virtualControlsInstance()) clearHotZones(controls->zones);
    };
    saveScreenHooks.addBrowserMouseButtons = addBrowserMouseButtons;
    saveScreenHooks.browserMouseSelect = browserMouseSelect;
    saveScreenHooks.drawBrowser = drawSaveBrowser;
}
