#include "gfx/interim/present_path.h"

// Interim: the blit draws nothing yet.
void presentBlitOffscreen(GlDevice*, uint32_t) {}
