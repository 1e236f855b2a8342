#pragma once
// The boss meter: the text key of the boss being fought and its hit points. Boss classes
// write it, the HUD draws it while the health is above 0 and fades it out at 0 or below; the
// level reset and the end of a play clear it.
#include <cstdint>

// The longest key written is "BugbearChief" (12 characters).
inline constexpr int kBossMeterNameBytes = 16;

extern char bossMeterName[kBossMeterNameBytes];
extern int16_t bossMeterHealth;

// Copies the key (cut to the room there is) and the hit points.
void setBossMeter(const char* nameKey, int16_t health);
void clearBossMeter();
