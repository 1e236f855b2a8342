#pragma once
// The '*' form of action strings: every object registered under the call name (at most 32)
// receives GameObject::trigger with on, in the order found.
void triggerObjectsByName(const char* name, int on);
