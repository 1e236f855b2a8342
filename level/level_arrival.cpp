/*
 * Defines the recall arrival marks, all starting cleared and zeroed.
 */
#include "level/level_arrival.h"

uint8_t recallArrival = 0;
uint8_t recallSecondFlag = 0;
Vec3 recallPositions[2] = {};
