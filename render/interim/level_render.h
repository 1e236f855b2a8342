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
// The loading-screen model at a transform and alpha (0..1).
void drawLoadingModel(const uint8_t* model, const uint8_t* texture, const float matrix[12],
                      float alpha);
// Body of the task "runwater" (priority 0).
void runWater();
