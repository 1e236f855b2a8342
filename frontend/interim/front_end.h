#pragma once
// Interim: the front end's services that the game flow calls, until the pause menu, the
// inventory, the animation viewer and the hero import land: the least forms (flags and empty
// calls).
#include <cstdint>

void startAnimationViewer(int argc, char** argv);
void loadInventoryTextures();
// Task body "warpMenu" (110).
void warpMenu();
// The heroes of a party change (none until hero import exists).
int32_t applyCharacterImport();
// Flags the play and the level change clear.
extern uint8_t pauseMenuStates[2];
// Set while the pause menu holds the game: a talk shot of the script camera stands still.
extern uint8_t pauseMenuOpen;
