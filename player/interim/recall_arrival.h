#pragma once
// Interim: the recall's arrival flag until the recall lands: set while the level change is
// the recall's jump to the hub or back.
#include <cstdint>

extern uint8_t recallArrival;
