// Interim: effect playback until the sound core lands.
#include "audio/interim/effects.h"

void playEffectOnObject(const void*, GameObject*, float) {}
