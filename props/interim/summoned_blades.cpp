/*
 * Holds the count of summoned blades, starting at zero.
 */
#include "props/interim/summoned_blades.h"

int32_t summonedBladeCount = 0;
