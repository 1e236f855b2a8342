#pragma once
// Interim: the world renderer's per-frame passes until world drawing lands; both only count
// their calls.
#include <cstdint>

extern int32_t worldTreeDraws;
extern int32_t deferredWorldFlushes;
// Draws the level's world for the frame.
void renderWorldTree();
// Body of the task "delayDrawWorld" (priority 23): the deferred world-object pass.
void flushDeferredWorldObjects();
