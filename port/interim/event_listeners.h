#pragma once
// Interim stand-in for the port's EventListenerRegistry until port start-up provides it.
#include <cstdint>

using EventListenerCallback = void (*)(void* argument);

// Appends a row; false when the registry is full.
bool addEventListener(EventListenerCallback callback, void* argument, uint32_t mask);
// Removes the first row equal in all three fields, keeping the order of the others.
void removeEventListener(EventListenerCallback callback, void* argument, uint32_t mask);
// Calls every row whose mask has the bit, in order.
void fireEventListeners(uint32_t bit);
// Rows in use.
int eventListenerCount();
