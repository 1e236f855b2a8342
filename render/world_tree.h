#pragma once
// Walks the bounding tree of a fixed-up world block. The walk keeps its pending nodes on a
// stack that grows as needed, so a tree of any depth is walked whole (the fix-up made sure
// every node is reached once and every step goes forward).
#include <cstdint>

// A split node in world units: the low child's objects end at or before lowMax along the
// axis (0 x, 1 y, 2 z), the high child's start at or after highMin; the node's objects lie
// within minZ..maxZ.
struct WorldTreeSplit {
    int32_t axis;
    float lowMax, highMin, minZ, maxZ;
};

enum : uint32_t { kVisitLow = 1, kVisitHigh = 2 };
// Which children of a split to enter (kVisitLow | kVisitHigh).
using WorldTreeFilter = uint32_t (*)(const WorldTreeSplit& split, void* context);
// Called for every object index of every leaf entered.
using WorldTreeVisitor = void (*)(int32_t objectIndex, void* context);

void walkWorldTree(const uint8_t* world, WorldTreeFilter filter, WorldTreeVisitor visit, void* context);

// The objects of the leaves that a box (world units) reaches, in walk order; at most
// `capacity` indexes are stored, the count of all is returned.
int32_t worldTreeObjectsInBox(const uint8_t* world, const float minimum[3], const float maximum[3],
                              int32_t* out, int32_t capacity);
