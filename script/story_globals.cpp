/*
 * Defines the story globals at rest: heroes shown, hero lights at scale 1, mutex free.
 */
#include "script/story_globals.h"

int32_t hidePlayersFlag = 0;
float playerLightFactor = 1.0f;
int32_t interactionMutex = 0;
