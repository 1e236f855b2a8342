#pragma once
// Interim: the armour streaming's answer to the level change until the hero's armour
// streaming lands: nothing is ever streaming.
#include <cstdint>

struct Player;

// Non-zero while the hero's equipped armour is still streaming.
int32_t streamEquippedArmor(Player* hero);
