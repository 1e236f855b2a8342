/*
 * Defines the current level's flag word, which starts at zero.
 */
#include "objects/interim/level_flags.h"

uint32_t levelFlags = 0;
