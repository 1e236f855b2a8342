#pragma once
// Interim: named game variables and action strings until the script layer lands.
#include <cstdint>

// 0 when the variable does not exist.
int32_t getGameVar(const char* name);
// A name that no variable has changes nothing.
void setGameVar(const char* name, int32_t value);
// Runs an action string at once with no script thread.
void runActionNow(const char* action);
