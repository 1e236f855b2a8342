#pragma once
// Interim: the front end's screen flags until the front end lands.
#include <cstdint>

// Set while the inventory, the shop, the level-up screen or a menu covers the world.
extern int32_t fullScreenFlag;
// Non-zero while the inventory screen hides the world.
extern int32_t gameMenuOpen;
// Non-zero while the main menu screens run.
extern int32_t frontEndActive;
// Set by the front end, the save system, the level change and the play loop (the pause
// menu's and the message box's particlesFrozen); updateParticles does nothing while it is set
// and no loading screen runs.
extern uint8_t frontEndBusy;
