#pragma once
// Interim: the living-hero count until the object model's level code provides it.
#include <cstdint>

// Heroes with a live hero object and hit points above 0.
int32_t countLivingPlayers();
