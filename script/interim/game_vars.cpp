// Interim: a small variable table and a no-op action runner until the script layer lands.
#include "script/interim/game_vars.h"

#include <cstring>

namespace {
struct Var {
    char name[32];
    int32_t value;
};
Var vars[64];
int varCount = 0;
} // namespace

int32_t getGameVar(const char* name) {
    for (int i = 0; i < varCount; ++i)
        if (std::strcmp(vars[i].name, name) == 0) return vars[i].value;
    return 0;
}

void setGameVar(const char* name, int32_t value) {
    for (int i = 0; i < varCount; ++i)
        if (std::strcmp(vars[i].name, name) == 0) {
            vars[i].value = value;
            return;
        }
    if (varCount < 64 && std::strlen(name) < sizeof vars[0].name) {
        std::strcpy(vars[varCount].name, name);
        vars[varCount++].value = value;
    }
}

void runActionNow(const char*) {}
