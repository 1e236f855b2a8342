#pragma once
// The object tasks: "runObjects" updates the objects that scheduled themselves (every frame,
// every 15th or every 60th frame) after deleting those put on the KillList; "drawObjects"
// walks the object grids against the view frustum. Main thread only.
#include "engine/math/vector.h"
#include "objects/membership.h"

#include <cstdint>

class GameObject;

inline constexpr int kPartBuckets = 15;
inline constexpr int kSlowBuckets = 60;
inline constexpr int kDeferredDrawCapacity = 64;
inline constexpr int kTransientPropLimit = 200;

extern ListHead alwaysList;
extern ListHead partBuckets[kPartBuckets];
extern ListHead slowBuckets[kSlowBuckets];
extern ListHead killList;
extern int32_t partBucketCursor;   // last PartBucket handed out
extern int32_t slowBucketCursor;   // last SlowBucket handed out
extern int32_t transientPropCount; // raised by transient prop constructors
extern int32_t thinColumn, thinRow; // PropGrid cell last visited by the thinning
// The AI serial of the next creature built; raised by one per creature (wrapping at 256) and
// reset by destroyAllObjects.
extern uint8_t creatureSerialCounter;
// Summoned blades alive (QuilletBlade counts itself in and out; never below 0); reset by
// destroyAllObjects.
extern uint8_t liveBladeCount;

// Objects with DeferredDraw found visible this frame; the play loop draws and empties it.
struct DeferredDrawList {
    GameObject* objects[kDeferredDrawCapacity];
    int32_t count;
};
extern DeferredDrawList deferredDrawList;

// 600 units ahead of the view's eye along the view direction; set by "drawWorld". Objects
// near it run every frame; transient props far from it are thinned out.
extern Vec3 viewFocusPoint;

// The draw walk's view, installed at start-up (installObjectHooks): the plane mask of a box
// (min x, max x, min y, max y, min z, max z) tested against the view frustum from a mask
// (0x8000 start, 0x803F wholly inside, 0 outside), and the eye's height. Without them every
// box is wholly inside and the eye at height 0.
struct ObjectViewHooks {
    int (*cullBox)(float minX, float maxX, float minY, float maxY, float minZ, float maxZ,
                   int mask);
    float (*eyeHeight)();
};
extern ObjectViewHooks objectViewHooks;

// Into the AlwaysList (out of any other update list).
void scheduleEveryFrame(GameObject* object);
// Into the next PartBucket by partBucketCursor (world parts use it; any object may).
void scheduleEvery15th(GameObject* object);
// Drawn every frame after the grid walk, wherever it stands; leaves the list when deleted.
void addToAlwaysDrawList(GameObject* object);

// Deletes every object on the KillList.
void flushKillList();
// Bodies of the tasks "runObjects" (priority 10) and "drawObjects" (priority 21).
void runObjects();
void drawObjects();
// Draws the objects of the DeferredDrawList in order and empties it.
void drawDeferredObjects();

// Start-up: registers both tasks, empties both grids, the OutsideList and the name table.
void initObjectManager();
// Level unload: deletes every object and resets the counters.
void destroyAllObjects();

// The AlwaysList, then PartBuckets 0..14, then SlowBuckets 0..59, with one cursor.
void forEachScheduledObject(void (*function)(GameObject* object, void* context), void* context);
