#pragma once
// The front end's state that every game folder reads: the game mode of the game in progress,
// whether the main menu's screens run, whether a full-screen screen covers the world, and
// whether particles stand still while a screen holds the game. The front end (and the play
// flow) writes them. Main thread only.
#include <cstdint>

// The game mode: 0 easy, 1 normal, 2 hard, 3 extreme (the insane mode of a continue); set when
// a game starts and kept in the save header.
extern int32_t difficulty;
// Set while the inventory, the shop, the level-up screen or a menu covers the world.
extern int32_t fullScreenFlag;
// Set from the inventory screen's opening to its closing (its split-screen scene shows).
extern int32_t inventoryActive;
// Non-zero while the main menu's screens run (the front end).
extern int32_t frontEndActive;
// Set while a message box or the pause menu holds the game (its particlesFrozen);
// updateParticles does nothing while it is set and no loading screen runs.
extern uint8_t frontEndBusy;
