/*
 * Defines the boss meter's storage, which setBossMeter fills and clearBossMeter empties.
 */
#include "play/boss_meter.h"

#include <cstdio>

char bossMeterName[kBossMeterNameBytes] = {};
int16_t bossMeterHealth = 0;

void setBossMeter(const char* nameKey, int16_t health) {
    // A null key becomes empty, and a longer key is cut to 15 characters plus the terminator.
    std::snprintf(bossMeterName, sizeof bossMeterName, "%s", nameKey ? nameKey : "");
    bossMeterHealth = health;
}

void clearBossMeter() {
    bossMeterName[0] = 0;
    bossMeterHealth = 0;
}
