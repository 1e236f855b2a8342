#include "objects/object_grid.h"

#include "objects/game_object.h"
#include "objects/object_flags.h"

#include <algorithm>

ListHead actorGrid[kGridCells];
ListHead propGrid[kGridCells];
ListHead outsideList;
ListHead alwaysDrawList;

// Static start-up: every cell empty before the main routine; memberships still on them go back
// to the link pool at a normal exit.
static const bool g_objectGridsBuilt = buildStaticListHeads(
    {{&alwaysDrawList, 1}, {actorGrid, kGridCells}, {propGrid, kGridCells}, {&outsideList, 1}});

namespace {

// Far beyond the grid but well inside int: conversions stay defined.
constexpr float kCoordinateLimit = 1.0e9f;

// A bound of a query box as an int: NaN takes the side's own limit, so the box clamps to
// the grid instead of converting an undefined value.
int boundToInt(float v, bool low) {
    constexpr int limit = int(kCoordinateLimit);
    if (v != v) return low ? -limit : limit;
    if (v < -kCoordinateLimit) return -limit;
    if (v > kCoordinateLimit) return limit;
    return int(v);
}

ListHead* gridListFor(const GameObject* object) {
    const int cell = gridCellOf(object->position);
    if (cell < 0) return &outsideList;
    return (object->flags & InPropGrid) ? &propGrid[cell] : &actorGrid[cell];
}

} // namespace

int gridColumnOf(float coordinate) {
    if (!(coordinate > -kCoordinateLimit && coordinate < kCoordinateLimit)) return -1;
    const int column = (int(coordinate) + kGridOrigin) >> 7;
    return unsigned(column) > 69u ? -1 : column;
}

int gridCellOf(const Vec3& position) {
    const int column = gridColumnOf(position.x);
    const int row = gridColumnOf(position.y);
    if (column < 0 || row < 0) return -1;
    return row * kGridSide + column;
}

void clearObjectGrids() {
    for (int i = 0; i < kGridCells; ++i) {
        initListHead(&actorGrid[i]);
        initListHead(&propGrid[i]);
    }
    initListHead(&outsideList);
    initListHead(&alwaysDrawList);
}

void linkIntoGrid(GameObject* object) {
    ListHead* list = (object->flags & Hidden) ? &outsideList : gridListFor(object);
    linkMembership(list, &object->gridLink, object);
}

void relinkInGrid(GameObject* object) {
    ListHead* list = gridListFor(object);
    if (!object->gridLink) {
        // The constructor's membership was refused: try again, at the tail like any relink.
        MembershipLink* node = linkMembership(list, &object->gridLink, object);
        if (!node) return;
        detachListNode(node);
        appendListNode(list, node);
        return;
    }
    MembershipLink* node = object->gridLink->partner;
    detachListNode(node);
    appendListNode(list, node);
}

MembershipLink* GameObject::detachFromGrid() {
    if (!gridLink) {
        // The constructor's membership was refused: try again, straight into the OutsideList.
        MembershipLink* node = linkMembership(&outsideList, &gridLink, this);
        return node ? node->next : nullptr;
    }
    MembershipLink* node = gridLink->partner;
    detachListNode(node);
    pushListNode(&outsideList, node);
    return node->next;
}

int queryObjectsInBox(const Vec3* min, const Vec3* max, GameObject** out, int maxCount) {
    if (maxCount <= 0) return 0;
    const int lowColumn = std::max(0, (boundToInt(min->x, true) + 4420) >> 7);
    const int highColumn = std::min(69, (boundToInt(max->x, false) + 4540) >> 7);
    const int lowRow = std::max(0, (boundToInt(min->y, true) + 4420) >> 7);
    const int highRow = std::min(69, (boundToInt(max->y, false) + 4540) >> 7);
    int count = 0;
    for (int row = lowRow; row <= highRow; ++row) {
        for (int column = lowColumn; column <= highColumn; ++column) {
            for (MembershipLink* node = actorGrid[row * kGridSide + column]; node;
                 node = node->next) {
                GameObject* o = node->owner;
                if (!o) continue;
                const Vec3& p = o->position;
                if (min->x > p.x + o->radius || p.x - o->radius > max->x) continue;
                if (min->y > p.y + o->radius || p.y - o->radius > max->y) continue;
                if (p.z > max->z || min->z > p.z + o->height) continue;
                if (count >= maxCount - 1) continue;
                out[count++] = o;
            }
        }
    }
    out[count] = nullptr;
    return count;
}

void forEachObject(void (*function)(GameObject*, void*), void* context) {
    for (ListHead& cell : actorGrid) forEachInList(&cell, function, context);
    for (ListHead& cell : propGrid) forEachInList(&cell, function, context);
    forEachInList(&outsideList, function, context);
}

namespace {

// Oldest first: members are pushed at the front, so from the last node back to the head. A
// node's prevNext points at the previous node's `next`, the node's first member.
void forEachInListOldestFirst(ListHead* head, void (*function)(GameObject*, void*), void* context) {
    for (MembershipLink* node = lastListNode(head); node;) {
        MembershipLink** before = node->prevNext;
        if (node->owner) function(node->owner, context);
        node = before == head ? nullptr : reinterpret_cast<MembershipLink*>(before);
    }
}

} // namespace

void forEachObjectOldestFirst(void (*function)(GameObject*, void*), void* context) {
    for (ListHead& cell : actorGrid) forEachInListOldestFirst(&cell, function, context);
    for (ListHead& cell : propGrid) forEachInListOldestFirst(&cell, function, context);
    forEachInListOldestFirst(&outsideList, function, context);
}
