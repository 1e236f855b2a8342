/*
 * Stores the game's pause query; null means effects never pause.
 */
#include "render/render_hooks.h"

int32_t (*gamePausedHook)() = nullptr;
