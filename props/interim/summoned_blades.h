#pragma once
// Interim: the count of summoned blades until the spell objects land.
#include <cstdint>

extern int32_t summonedBladeCount;
