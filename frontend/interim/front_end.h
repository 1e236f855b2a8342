#pragma once
// Interim: the front end's services that the game flow calls, until the menus, HUD and save
// system land. The main menu leaves at once, once per process, when KRUX_START_LEVEL names a
// level (one player, a living hero); otherwise it stays until quit. The rest are the least
// forms: counters, flags and empty calls.
#include <cstdint>

// The main menu's frame callback: non-zero leaves the menu.
int32_t mainMenuFrame();
// Lets the start level be taken again (tests).
void resetMainMenu();
void startMenuMusic();
void startAnimationViewer(int argc, char** argv);
void loadInventoryTextures();
// Task body "warpMenu" (110).
void warpMenu();
// The heroes of a party change (none until hero import exists).
int32_t applyCharacterImport();
// Flags the play and the level change clear.
extern uint8_t pauseMenuStates[2];
