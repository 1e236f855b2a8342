// Interim: the recall state (see the header).
#include "player/interim/recall.h"

uint8_t recallSecondFlag = 0;
Vec3 recallPositions[2] = {};
int32_t recallWords[4][2] = {};

void updateRecall() {}

int32_t streamEquippedArmor(Player*) { return 0; }
