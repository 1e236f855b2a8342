#pragma once
#include <cstdint>
// New-game reset of the two hero records and each class's starting kit.

// Resets every record except the keep index (-1 resets both), then gives the kits.
void resetPlayersForNewGame(int classOfPlayer0, int classOfPlayer1, int keepIndex);
// The class kit for every player below playerCount other than the keep index.
void giveStartingEquipment(int keepIndex);

struct ClassDefaults {
    int32_t abilities[6];   // STR, INT, WIS, DEX, CON, CHA
    float hitPoints;
    float mana;
    int8_t levelCounters[3];
};
extern const ClassDefaults classDefaults[4];
