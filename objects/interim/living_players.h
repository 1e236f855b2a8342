#pragma once
// Interim: the living-hero count until the object model's level code provides it.
#include <cstdint>

// Heroes with a live hero object and hit points above 0.
int32_t countLivingPlayers();
// The heroes alive this frame (a hero object without NotAlive), kept by the camera each frame.
extern int32_t livingHeroCount;
