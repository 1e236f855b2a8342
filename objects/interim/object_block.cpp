/*
 * Defines the parameter pool zero-initialised, so its next free index starts at 0.
 */
#include "objects/interim/object_block.h"

ObjectParamPool objectParamPool = {};
