/*
 * Runs and draws all game objects each frame. runObjects first deletes the KillList, then thins
 * far transient props while there are too many. It then updates the AlwaysList, one of 15
 * PartBuckets and one of 60 SlowBuckets, chosen by the game tick. An object chooses how often it
 * runs through its single schedule membership. drawObjects splits the grid into rectangles culled
 * through objectViewHooks. It draws the visible objects of each cell, or queues them for the
 * deferred draw, and then draws the AlwaysDrawList. destroyAllObjects empties the grids and resets
 * the shared counters.
 */
#include "objects/object_tasks.h"

#include "engine/demon.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "play/pause.h"
#include "kot/system/assert.h"
#include "objects/game_object.h"
#include "objects/name_table.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "input/pad_state.h"

ListHead alwaysList;
uint8_t creatureSerialCounter = 0;
uint8_t liveBladeCount = 0;
ListHead partBuckets[kPartBuckets];
ListHead slowBuckets[kSlowBuckets];
ListHead killList;
int32_t partBucketCursor = 0;
int32_t slowBucketCursor = 0;
int32_t transientPropCount = 0;
int32_t thinColumn = 0;
int32_t thinRow = 0;
DeferredDrawList deferredDrawList;
Vec3 viewFocusPoint = {0, 0, 0};
ObjectViewHooks objectViewHooks = {};

// Static start-up: every list head empty before the main routine; memberships still on them go
// back to the link pool at a normal exit.
static const bool g_objectListsBuilt = buildStaticListHeads({{&alwaysList, 1},
                                                             {partBuckets, kPartBuckets},
                                                             {slowBuckets, kSlowBuckets},
                                                             {&killList, 1}});

namespace {

constexpr float kThinDistanceSq = 230400.0f; // 480 units
// This many cells are visited per frame, so a full pass over the PropGrid takes kGridSide squared
// divided by 16 frames.
constexpr int kThinStepsPerFrame = 16;
constexpr int kClipUnknown = 0x8000;
constexpr int kClipInside = 0x803F;

float distanceSq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

int cullBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ, int mask) {
    // Without a hook, the start mask 0x8000 becomes 0x803F, which means wholly inside.
    if (!objectViewHooks.cullBox) return mask | 0x3F;
    return objectViewHooks.cullBox(minX, maxX, minY, maxY, minZ, maxZ, mask);
}

float eyeHeight() { return objectViewHooks.eyeHeight ? objectViewHooks.eyeHeight() : 0.0f; }

void unschedule(GameObject* object) {
    // Leaving the old list first keeps each object on at most one update list.
    if (object->schedule) unlinkMembership(object->schedule);
}

// Calls update on every object of the list that is not held by a cut scene.
void updateList(ListHead* head) {
    ListWalk walk(head);
    while (GameObject* o = walk.current()) {
        // Objects held by a cut scene stay scheduled but are not updated.
        if (!(o->flags & CutSceneHeld)) o->update();
        walk.advance();
    }
}

// Deletes every object of the list; destructors may delete further objects.
void deleteAllIn(ListHead* head) {
    // Most grid cells are empty: no walk (nor its cursor) for them.
    if (!*head) return;
    ListWalk walk(head);
    while (GameObject* o = walk.current()) {
        delete o;
        walk.advance();
    }
}

void thinTransientProps() {
    for (int step = 0; step < kThinStepsPerFrame; ++step) {
        // The cursor moves before each visit and wraps column first, then row. The thinning so
        // resumes where the last frame stopped.
        if (++thinColumn >= kGridSide) {
            thinColumn = 0;
            if (++thinRow >= kGridSide) thinRow = 0;
        }
        ListWalk walk(&propGrid[thinRow * kGridSide + thinColumn]);
        while (GameObject* o = walk.current()) {
            if ((o->flags & Transient) &&
                distanceSq(o->position, viewFocusPoint) > kThinDistanceSq) {
                delete o;
                --transientPropCount;
                // At most one far transient prop goes per visited cell, which ends that cell's
                // walk.
                break;
            }
            walk.advance();
        }
    }
}

// An inclusive rectangle of grid cells, with the clip code it was last tested with.
struct CellRect {
    int32_t code;
    uint8_t lowColumn, lowRow, highColumn, highRow;
};

void drawCellList(ListHead* head, int code) {
    ListWalk walk(head);
    while (GameObject* o = walk.current()) {
        if (!(o->flags & Hidden)) {
            // Cells that are wholly inside skip the per-object test.
            bool visible = code == kClipInside;
            if (!visible) {
                const float r = o->drawRadius;
                // The object's box is a square of drawRadius around it, from its base up to
                // drawHeight. It is tested against the cell's code.
                visible = cullBox(o->position.x - r, o->position.x + r, o->position.y - r,
                                  o->position.y + r, o->position.z,
                                  o->position.z + o->drawHeight, code) != 0;
            }
            if (visible) {
                if (o->flags & DeferredDraw) {
                    // Past 64 a deferred object is not drawn this frame.
                    if (deferredDrawList.count < kDeferredDrawCapacity)
                        deferredDrawList.objects[deferredDrawList.count++] = o;
                } else {
                    o->draw();
                }
            }
        }
        walk.advance();
    }
}

// Uses an explicit stack to halve cell rectangles. A rectangle culled to 0 is dropped. A single
// cell draws its PropGrid list and then its ActorGrid list.
void walkGridRectangles() {
    constexpr int kStackSize = 32;
    CellRect stack[kStackSize];
    int top = 0;
    stack[top++] = CellRect{kClipUnknown, 0, 0, kGridSide - 1, kGridSide - 1};
    const float eyeZ = eyeHeight();
    while (top > 0) {
        CellRect& e = stack[top - 1];
        if (e.code != kClipInside) {
            // Cell c spans c*128-4540 to c*128-4292 in world units. Cell 0 spans -4540 to -4292,
            // which reaches 60 beyond its 128-unit square on each side. The height band is the 480
            // units below the eye.
            e.code = cullBox(e.lowColumn * 128.0f - 4540.0f, e.highColumn * 128.0f - 4292.0f,
                             e.lowRow * 128.0f - 4540.0f,    e.highRow * 128.0f - 4292.0f,
                             eyeZ - 480.0f,                  eyeZ, e.code);
            if (e.code == 0) {
                --top;
                continue;
            }
        }
        const int columns = e.highColumn - e.lowColumn;
        const int rows = e.highRow - e.lowRow;
        if (columns == 0 && rows == 0) {
            const int cell = e.lowRow * kGridSide + e.lowColumn;
            // The code is read before popping, since e names the stack slot that is being freed.
            const int code = e.code;
            --top;
            drawCellList(&propGrid[cell], code);
            drawCellList(&actorGrid[cell], code);
            continue;
        }
        // Halving 70 x 70 cells never stacks more than 14 entries.
        KOT_ASSERT(top < kStackSize);
        if (top >= kStackSize) return;
        CellRect upper = e;
        // The longer side is split, and ties split the rows. For example, 0..69 in both ways gives
        // rows 0..34 and 35..69.
        if (columns > rows) {
            const int mid = (e.lowColumn + e.highColumn) >> 1;
            e.highColumn = uint8_t(mid);
            upper.lowColumn = uint8_t(mid + 1);
        } else {
            const int mid = (e.lowRow + e.highRow) >> 1;
            e.highRow = uint8_t(mid);
            upper.lowRow = uint8_t(mid + 1);
        }
        // The upper half is tested first. The lower half keeps e's slot and its parent's code.
        stack[top++] = upper;
    }
}

} // namespace

void scheduleEveryFrame(GameObject* object) {
    unschedule(object);
    linkMembership(&alwaysList, &object->schedule, object);
}

// Each call takes the next SlowBucket round-robin. Since runObjects serves the bucket tick % 60,
// the object runs every 60th frame.
void GameObject::scheduleEvery60th() {
    unschedule(this);
    if (++slowBucketCursor >= kSlowBuckets) slowBucketCursor = 0;
    linkMembership(&slowBuckets[slowBucketCursor], &schedule, this);
}

void scheduleEvery15th(GameObject* object) {
    unschedule(object);
    if (++partBucketCursor >= kPartBuckets) partBucketCursor = 0;
    linkMembership(&partBuckets[partBucketCursor], &object->schedule, object);
}

void GameObject::deleteLater() {
    // The update membership goes first, so its nodes serve the KillList entry.
    unschedule(this);
    // The object is deleted by the next flushKillList, which comes first in the next runObjects.
    linkMembershipFromReserve(&killList, &references, this);
}

void addToAlwaysDrawList(GameObject* object) {
    linkMembership(&alwaysDrawList, &object->references, object);
}

void flushKillList() { deleteAllIn(&killList); }

void runObjects() {
    flushKillList();
    if (transientPropCount > kTransientPropLimit) thinTransientProps();
    // While paused or settling, the kill list and thinning still run, but no object updates.
    if (isGamePaused() || settleFrames != 0) return;

    // These are snapshots of each pad's edges, taken before any update can clear them.
    uint32_t pressed[kPadCount], repeat[kPadCount];
    for (int i = 0; i < kPadCount; ++i) {
        pressed[i] = padStates[i].pressed;
        repeat[i] = padStates[i].repeat;
    }
    const uint32_t tick = uint32_t(gameTick);
    updateList(&alwaysList);
    // tick % 15 serves each PartBucket once every 15 frames.
    updateList(&partBuckets[tick % kPartBuckets]);
    updateList(&slowBuckets[tick % kSlowBuckets]);
    // Edges an update cleared are still seen by the tasks after this one.
    for (int i = 0; i < kPadCount; ++i) {
        padStates[i].pressed = pressed[i];
        padStates[i].repeat = repeat[i];
    }
}

void drawObjects() {
    // Nothing is drawn while a level change is pending or the full-screen flag is set.
    if (nextLevelName[0] != '\0' || fullScreenFlag != 0) return;
    walkGridRectangles();
    ListWalk walk(&alwaysDrawList);
    while (GameObject* o = walk.current()) {
        o->draw();
        walk.advance();
    }
}

void drawDeferredObjects() {
    // Objects are drawn in the order they were found and the list is emptied. Deferred objects
    // beyond 64 were never added.
    for (int i = 0; i < deferredDrawList.count; ++i) deferredDrawList.objects[i]->draw();
    deferredDrawList.count = 0;
}

void initObjectManager() {
    // The priorities 10 and 21 order the two tasks among the other demons.
    addDemon(runObjects, 10, "runObjects");
    addDemon(drawObjects, 21, "drawObjects");
    clearObjectGrids();
    clearNameTable();
}

void destroyAllObjects() {
    creatureSerialCounter = 0;
    slowBucketCursor = 0;
    partBucketCursor = 0;
    // Objects already on the KillList are deleted first, before the grid walks.
    flushKillList();
    // Once no object is left the remaining cells hold none: the walk stops there.
    for (ListHead& cell : actorGrid) {
        if (liveGameObjects == 0) break;
        deleteAllIn(&cell);
    }
    for (ListHead& cell : propGrid) {
        if (liveGameObjects == 0) break;
        deleteAllIn(&cell);
    }
    deleteAllIn(&outsideList);
    clearNameTable();
    transientPropCount = 0;
    liveBladeCount = 0;
    // The object parameter pool is reused from the start.
    objectParamPool.nextFree = 0;
}

void forEachScheduledObject(void (*function)(GameObject*, void*), void* context) {
    forEachInList(&alwaysList, function, context);
    for (ListHead& b : partBuckets) forEachInList(&b, function, context);
    for (ListHead& b : slowBuckets) forEachInList(&b, function, context);
}
