#pragma once
// Interim: the front end's full-screen flag until the front end lands.
#include <cstdint>

// Set while the inventory, the shop, the level-up screen or a menu covers the world.
extern int32_t fullScreenFlag;
// Non-zero while the main menu screens run.
extern int32_t frontEndActive;
