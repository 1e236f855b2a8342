#pragma once
// The two 70 x 70 object grids (128-unit cells over -4480..4480 in x and y), the list of
// objects outside them and the list of objects drawn every frame. Every object is in exactly
// one grid cell or the OutsideList; its `gridLink` holds the object side of that membership.
#include "engine/math/vector.h"
#include "objects/membership.h"

class GameObject;

inline constexpr int kGridSide = 70;
inline constexpr int kGridCells = kGridSide * kGridSide;
inline constexpr int kGridOrigin = 4480;

extern ListHead actorGrid[kGridCells];
extern ListHead propGrid[kGridCells];
extern ListHead outsideList;
extern ListHead alwaysDrawList;

// The column (or row) of a coordinate, -1 when it lies outside 0..69. NaN and values far
// outside the grid are outside too (the integer conversion is never asked to overflow).
int gridColumnOf(float coordinate);
// row x 70 + column of a position, -1 when outside the grid.
int gridCellOf(const Vec3& position);

// Empties every cell of both grids, the OutsideList and the AlwaysDrawList heads (the
// memberships themselves are not freed: for start-up).
void clearObjectGrids();
// The constructor's grid membership: OutsideList when hidden or outside, else the cell of
// the PropGrid or ActorGrid by flag 0x200. A refused membership leaves the object unlinked.
void linkIntoGrid(GameObject* object);
// After a move: the object's grid node goes to the tail of the list for its position (even
// within the same cell). Bit 0x2 is not consulted.
void relinkInGrid(GameObject* object);

// Objects of the ActorGrid whose collision box meets the box; at most maxCount - 1 of them,
// followed by a null. The search covers the cells of the box widened by 60 units.
int queryObjectsInBox(const Vec3* min, const Vec3* max, GameObject** out, int maxCount);

// Every object of the ActorGrid (cells in order), then the PropGrid, then the OutsideList,
// walked with one cursor so the function may delete objects.
void forEachObject(void (*function)(GameObject* object, void* context), void* context);
// The same walk with each list taken from its oldest member to its newest (the function must
// not remove objects): the order the objects were linked in.
void forEachObjectOldestFirst(void (*function)(GameObject* object, void* context), void* context);
