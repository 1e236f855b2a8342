#include "player/interim/recall_arrival.h"

uint8_t recallArrival = 0;
