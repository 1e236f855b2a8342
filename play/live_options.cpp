/*
 * Defines the live options with their start values: brightness 0.658, vibration on.
 */
#include "play/live_options.h"

float brightness = 0.658f;
int32_t reservedOption = 1;
int32_t vibration = 1;
int32_t showDialog = 0;
int32_t subtitles = 0;
int32_t damageDisplay = 0;
