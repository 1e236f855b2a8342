/*
 * Holds the live music and effects volume factors, both starting at full.
 */
#include "audio/sound_options.h"

float musicVolume = 1.0f;
float effectsVolume = 1.0f;
