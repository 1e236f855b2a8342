// Interim: the item pick-up's one-time dagger flag until the pick-up lands.
#include "objects/interim/dagger_pickup.h"

int32_t daggerPickupAnnounced = 0;
