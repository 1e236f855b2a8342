// Interim: the current level's parameter values until the level loader lands.
#include "objects/interim/level_params.h"

float levelGrade = 0.0f;
uint32_t levelFlags = 0;
int32_t levelBackgroundLow = 0;
int32_t levelBackgroundHigh = 0;
