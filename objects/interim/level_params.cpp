#include "objects/interim/level_params.h"

float levelGrade = 0.0f;
uint32_t levelFlags = 0;
