/*
 * Holds the process-wide running flag, 1 from static initialisation.
 */
#include "port/running_flag.h"

std::atomic<uint8_t> runningFlag{1};
