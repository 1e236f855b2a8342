#pragma once
// Interim: the inventory screen's flag until the inventory screen lands. The front end's
// shared flags are play/front_end_state.h (included for the files that still name this one).
#include "play/front_end_state.h"

#include <cstdint>

// Non-zero while the inventory screen hides the world.
extern int32_t gameMenuOpen;
