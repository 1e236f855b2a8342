#pragma once
// What the save system reads and restores of the folders above it (the camera, the automap
// and the triggers of the props): installed by the game's start-up (installSaveGameHooks, game/),
// so the save code includes nothing upward. Absent hooks read as zeros and restore nothing.
#include "engine/math/vector.h"

#include <cstdint>

// A level trigger's rectangle and action text ("t", null when it has none), as the no-save
// check sees it.
struct SaveZone {
    float minX, minY, maxX, maxY;
    const char* text;
};
using SaveZoneVisit = void (*)(const SaveZone& zone, void* context);

struct SaveGameHooks {
    // The camera focus, pitch and yaw to store in a save.
    void (*readCamera)(Vec3& focus, uint16_t& pitch, uint16_t& yaw) = nullptr;
    // Keeps them for the next camera reset.
    void (*restoreCamera)(const Vec3& focus, uint16_t pitch, uint16_t yaw) = nullptr;
    int32_t (*automapMode)() = nullptr;
    void (*setAutomapMode)(int32_t mode) = nullptr;
    // The automap's explored cells (1,089 bytes), null when there are none.
    uint8_t* (*exploredCells)() = nullptr;
    // Binds the automap again; a non-zero keepState keeps the explored cells.
    void (*initAutomap)(int32_t keepState) = nullptr;
    // Visits the zone of every live trigger (of the trigger class itself, no subclass).
    void (*forEachTriggerZone)(SaveZoneVisit visit, void* context) = nullptr;
};
extern SaveGameHooks saveGameHooks;

struct BrowserButtons;

// What the save screens ask of the front end's screens: the mouse, the screen's mouse zones
// and the browser's drawing. Installed by the game's start-up (installSaveScreenHooks, game/),
// with the front end's load/save operations. Absent hooks: no mouse, no zones, nothing drawn.
struct SaveScreenHooks {
    // Keyboard and mouse are the active input and the mouse may be used.
    bool (*mouseUsable)() = nullptr;
    // Drops the mouse zones of the screen (a screen pushed or popped, a browser step changed).
    void (*clearHotZones)() = nullptr;
    // With the mouse usable: the menu keys, and the clicks on the scroll arrows, folded into
    // the browser's buttons of the frame.
    void (*addBrowserMouseButtons)(BrowserButtons& buttons) = nullptr;
    // With the mouse usable, on the list: a click on a row moves the cursor there; a double
    // click on the cursor's row adds the accept buttons.
    void (*browserMouseSelect)(uint32_t& buttons, int32_t rowsThatExist) = nullptr;
    // The browser's frame, after its logic.
    void (*drawBrowser)(const char16_t* title) = nullptr;
};
extern SaveScreenHooks saveScreenHooks;
