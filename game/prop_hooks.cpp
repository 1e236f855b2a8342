// What the props ask of the save system and the HUD.
#include "game/game_main.h"

#include "frontend/hud.h"
#include "props/prop_hooks.h"
#include "save/load_save_task.h"

void installPropHooks() {
    propHooks.saveSystemBusy = [] { return loadSaveState != kLoadSaveIdle; };
    propHooks.inNoSaveZone = inNoSaveZone;
    propHooks.requestSave = requestSave;
    propHooks.lastSaveSucceeded = [] { return lastSaveSucceeded != 0; };
    propHooks.addGoldWithCoinEffect = addGoldWithCoinEffect;
}
