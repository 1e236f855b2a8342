#pragma once
// World drawing: the static world of currentWorld (textured meshes, animated scenery models
// and water surfaces) walked through its bounding tree against the view frustum once per
// frame ("drawWorld"); translucent objects and water are held back and drawn after the game
// objects by the deferred pass ("delayDrawWorld"). Main thread only.
#include <cstdint>

inline constexpr int32_t kDeferredWorldCapacity = 128;

struct DeferredWorldEntry {
    uint8_t* world;
    uint8_t* object;
};

struct DeferredWorldList {
    DeferredWorldEntry entries[kDeferredWorldCapacity];
    int32_t count;
    uint8_t deferredPassRunning;
};
extern DeferredWorldList deferredWorldList;

// Body of the task "drawWorld" (priority 20): nothing while a full-screen front end shows;
// else the view focus, the sky dome models around the eye (not while a level loads), then
// renderWorldTree.
void drawWorld();
// The "drawWorld" body after the sky dome: the OpenGL copies of list images undrawn for
// exactly 30 frames discarded, scenery animations advanced (not while paused), visible
// objects drawn or deferred. Nothing without a world.
void renderWorldTree();
// Draws one world object record, or queues it for the deferred pass (translucent or water
// objects while the deferred pass is not running; beyond 128 in a frame they go undrawn).
void drawWorldObject(uint8_t* world, uint8_t* object);
// Body of the task "delayDrawWorld" (priority 23): the queued objects in order, then empty.
void flushDeferredWorldObjects();
// A model object (flag 0x800): resolved from its lump, animated through a shared slot, lit
// with the level's model brightness.
void drawWorldObjectModel(uint8_t* object);
