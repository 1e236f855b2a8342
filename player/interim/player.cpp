// Interim: the hero object's appearance refresh until the hero object lands.
#include "player/interim/player.h"

void refreshHeroAppearance(int) {}
