/*
 * Holds the front end's flag globals and derives three answers from them and the pad builder's
 * inputs: whether the mouse is usable, whether prompts name keys, and whether a menu shows. The
 * two menu flash factors decay toward 1 each frame.
 */
#include "frontend/front_end_flags.h"

#include "play/play_state.h"
#include "input/pad_state.h"
#include "play/front_end_state.h"
#include "render/frame.h"
#include "script/conversation.h"

uint8_t twoPlayerGame = 0;
uint8_t forceKeyPrompts = 0;
uint8_t forcePadPrompts = 0;
uint8_t pauseTopMenuShowing = 0;
uint8_t pointingAtTarget = 0;
uint8_t cutSceneUiActive = 0;
int32_t screenOpen = 0;
int32_t inventoryOpen = 0;
uint8_t endCreditsShowing = 0;

float& menuFlash(int player) { return player == 1 ? secondPlayerFlash : menuPulse; }

void decayMenuFlash() {
    for (int p = 0; p < 2; ++p) {
        float& f = menuFlash(p);
        // Example: 2.0 becomes 1.8, then 1.64, then 1.512; at 1.0 or below nothing changes.
        if (f > 1.0f) f = (f - 1.0f) * 0.8f + 1.0f;
    }
}

bool mouseUsable() { return mouseKeyboardActive && (!twoPlayerGame || pauseTopMenuShowing); }

bool keyPromptsActive() {
    // forcePadPrompts wins over forceKeyPrompts when both are set.
    if (forcePadPrompts) return false;
    return forceKeyPrompts || (!twoPlayerGame && !controllerActive);
}

bool menuShowsForGlyphs() {
    return frontEndActive != 0 || menuSceneActive() || menuPaused != 0 || activeConversation != nullptr;
}
