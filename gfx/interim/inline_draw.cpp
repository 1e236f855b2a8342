#include "gfx/interim/inline_draw.h"

// Interim: draws nothing.
void drawInlineVertices(GlDevice*, uint32_t, uint32_t, const void*, uint32_t) {}
