// Interim: the shop and in-game menu flags until the shop screen lands.
#include "player/interim/shop_view.h"

uint8_t viewCoverMode = 0;
int32_t shopOpen = 0;
int32_t shopLayout = 0;
int32_t gameMenuOpen = 0;
