#pragma once
// Interim: the object block's parameter pool until the object block lands: only the index of
// its next free entry, which the level unload resets.
#include <cstdint>

struct ObjectParamPool {
    int32_t nextFree;
};
extern ObjectParamPool objectParamPool;
