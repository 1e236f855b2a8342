// Interim: world drawing passes only counted (see the header).
#include "render/interim/world_draw.h"

int32_t worldTreeDraws = 0;
int32_t deferredWorldFlushes = 0;

void renderWorldTree() { ++worldTreeDraws; }
void flushDeferredWorldObjects() { ++deferredWorldFlushes; }
