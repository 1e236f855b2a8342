/*
 * Forwards each front-end call to the matching function pointer in one file-local hook set, and
 * does nothing while that pointer is null. setPlayerFrontEndHooks swaps the whole set in one
 * assignment and hands back the old one, so a caller can put it back later. keyboardMouseActive
 * reports false when no hook is registered.
 */
#include "player/player_hooks.h"

namespace {
// Value-initialised, so every member starts null and every forwarder is a no-op until
// setPlayerFrontEndHooks runs.
PlayerFrontEndHooks hooks{};
}

PlayerFrontEndHooks setPlayerFrontEndHooks(const PlayerFrontEndHooks& h) {
    PlayerFrontEndHooks old = hooks;
    hooks = h;
    return old;
}

void openPlayerMessageBox(int player, const char* titleKey, const char* bodyKey) {
    if (hooks.openMessageBox) hooks.openMessageBox(player, titleKey, bodyKey);
}
void showPlayerMessageText(int player, const char16_t* title, const char16_t* body) {
    if (hooks.showMessageText) hooks.showMessageText(player, title, body);
}
void showHudMessage(const char* titleKey, const char* bodyKey) {
    if (hooks.showHudMessage) hooks.showHudMessage(titleKey, bodyKey);
}
void playInventoryIdle(int player) {
    if (hooks.playInventoryIdle) hooks.playInventoryIdle(player);
}
void drawStagedHero(int player, int stage) {
    if (hooks.drawStagedHero) hooks.drawStagedHero(player, stage);
}
void stageTorch(int side) {
    if (hooks.stageTorch) hooks.stageTorch(side);
}
void clearHudPulseCounters(int player) {
    if (hooks.clearHudPulseCounters) hooks.clearHudPulseCounters(player);
}
void showInfoBox(const char* textKey, int frames) {
    if (hooks.showInfoBox) hooks.showInfoBox(textKey, frames);
}
bool keyboardMouseActive() { return hooks.keyboardMouseActive && hooks.keyboardMouseActive(); }
void showInfoText(const char16_t* text, int frames) {
    if (hooks.showInfoText) hooks.showInfoText(text, frames);
}
