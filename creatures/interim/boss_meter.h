#pragma once
// Interim: the boss meter's values until the boss meter lands.
#include <cstdint>

extern int16_t bossMeterHitPoints;
extern int32_t bossMeterCompanion;
