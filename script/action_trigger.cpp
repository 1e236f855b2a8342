#include "script/action_trigger.h"

// Waits for the object model's name table; until then no object bears a call name.
void triggerObjectsByName(const char*, int) {}
