// Interim: the boss meter's values (see the header).
#include "creatures/interim/boss_meter.h"

int16_t bossMeterHitPoints = 0;
int32_t bossMeterCompanion = 0;
