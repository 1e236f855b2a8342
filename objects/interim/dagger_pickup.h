#pragma once
// Interim: the item pick-up's one-time dagger flag until the pick-up lands.
#include <cstdint>

// Set once the first dagger picked up in a game has run "*gotItemNotify"; leaving the game
// clears it.
extern int32_t daggerPickupAnnounced;
