/*
 * Defines the one PropHooks instance, all hooks null until installed.
 */
#include "props/prop_hooks.h"

PropHooks propHooks;
