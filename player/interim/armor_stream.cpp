// Interim: see the header.
#include "player/interim/armor_stream.h"

int32_t streamEquippedArmor(Player*) { return 0; }
