#pragma once
// Signals between level objects: a source fires its "action=" parameters through the
// action-string runner (GameObject::runActions); the '*' form reaches GameObject::trigger.
#include <cstdint>

// The player whose deed caused the current signal (0 or 1): set by signal sources before they
// fire; also the active player of the native commands and the talking player of a
// conversation. Level teardown sets it to 0.
extern int32_t activePlayer;
