/*
 * Connects the front end to the player code and the engine. installFrontEndHooks fills a
 * PlayerFrontEndHooks record with small adapters that turn text-table keys into texts or pass a
 * player's inventory preview stack, then hands the record to setPlayerFrontEndHooks. It also
 * points the engine's disk error hooks at the disk error screen.
 */
#include "frontend/front_end_hooks.h"

#include "engine/engine_hooks.h"
#include "engine/text_table.h"
#include "frontend/disk_error_screen.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "frontend/inventory_screen.h"
#include "frontend/message_box.h"
#include "player/hero_preview.h"
#include "player/player_hooks.h"

#include <cstring>

namespace {

void openMessage(int player, const char* titleKey, const char* bodyKey) {
    showPlayerMessage(player, lookupText(titleKey), lookupText(bodyKey));
}

void showMessage(const char* titleKey, const char* bodyKey) {
    showHudMessage(lookupText(titleKey), lookupText(bodyKey));
}

void clearIndicators(int player) {
    // A player outside 0 to kHudPlayers - 1 is ignored; a valid one has all its HUD indicator
    // timers zeroed.
    if (player < 0 || player >= kHudPlayers) return;
    std::memset(hudIndicatorTimers[player], 0, sizeof hudIndicatorTimers[player]);
}

void showInfo(const char* textKey, int frames) { setInfoText(lookupText(textKey), frames); }

bool mouseActive() { return mouseUsable(); }

void previewIdle(int player) { playInventoryIdle(player, inventoryPreviewStack(player)); }
void stagedHero(int player, int stage) { drawInventoryCharacter(player, stage, inventoryPreviewStack(player)); }

} // namespace

void installFrontEndHooks() {
    // Value-initialised, so any hook not assigned below stays null.
    PlayerFrontEndHooks hooks{};
    hooks.openMessageBox = openMessage;
    hooks.showMessageText = showPlayerMessage;
    hooks.showHudMessage = showMessage;
    hooks.clearHudPulseCounters = clearIndicators;
    hooks.showInfoBox = showInfo;
    hooks.keyboardMouseActive = mouseActive;
    hooks.showInfoText = setInfoText;
    hooks.playInventoryIdle = previewIdle;
    hooks.drawStagedHero = stagedHero;
    hooks.stageTorch = updateStageTorch;
    setPlayerFrontEndHooks(hooks);
    // Neither disk error entry returns.
    engineHooks.runDiskErrorScreen = runDiskErrorScreen;
    engineHooks.waitAfterDiscError = waitAfterDiscError;
}
