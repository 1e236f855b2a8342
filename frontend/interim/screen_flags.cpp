// Interim: the inventory screen's flag (see the header).
#include "frontend/interim/screen_flags.h"

int32_t gameMenuOpen = 0;
