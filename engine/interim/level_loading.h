#pragma once
// Interim: the level loader's flag until the level loader lands.
#include <cstdint>

// 1 for the whole of a level load.
extern int32_t levelLoadingFlag;
