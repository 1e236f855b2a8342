#pragma once
// Interim: the renderer's start-up, level and per-frame calls that the game flow makes, until
// patches and water land. Empty bodies; the renderer's tasks are registered
// with their names and priorities.
#include "engine/math/vector.h"
#include "render/texture_cache.h"

#include <cstdint>

void initPatchGridBuffers();
// Twice the level's patch count when the level changes, 0 at an unload.
void allocWaterPatches(int32_t count);
extern int32_t waterPatchRecords;
// Body of the task "runwater" (priority 0).
void runWater();
