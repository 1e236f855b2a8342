#include "frontend/interim/screen_flags.h"

int32_t gameMenuOpen = 0;
int32_t fullScreenFlag = 0;
int32_t frontEndActive = 0;
uint8_t frontEndBusy = 0;
