// Interim: empty renderer calls of the game flow (see the header).
#include "render/interim/level_render.h"

int32_t waterPatchRecords = 0;

void initPatchGridBuffers() {}
void allocWaterPatches(int32_t count) { waterPatchRecords = count > 0 ? count : 0; }
void runWater() {}
