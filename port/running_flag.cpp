#include "port/running_flag.h"

uint8_t runningFlag = 1;
