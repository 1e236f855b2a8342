#pragma once
// Questions about the ground and the walls of the current world: heights under and around a
// point, the fraction of a move a circle can make, wall samples near a spot, and the world
// parts that doors and platforms take over. All read currentWorld (no world: no ground, no
// wall) and change nothing but the tiles' visit stamps and the part operations' fields.
#include "engine/math/vector.h"

#include <cstdint>

// The visit stamp shared with the sweeps; a tile holding the current value was examined
// by the running query. Never 0 once taken, so a fresh block never matches.
extern uint32_t collisionVisitStamp;
// A new stamp value for a query over the world. When the counter wraps, every tile stamp of
// the world is cleared first so that no stale stamp can match.
uint32_t takeVisitStamp(uint8_t* world);

// Tiles of `world` whose cells and rectangles meet the rectangle, not ignored (flag 0x2) and
// not yet stamped; each is stamped. At most capacity - 1 tiles, then a null.
int32_t collectTiles(uint8_t* world, float minX, float minY, float maxX, float maxY, uint8_t** out,
                     int32_t capacity);
// The same over currentWorld. The caller takes the stamp.
int32_t collectCollisionPolys(float minX, float minY, float maxX, float maxY, uint8_t** out,
                              int32_t capacity);

// The highest ground of the tiles covering the point, whatever its height; 0 where none.
float sampleFloorHeight(const Vec3* position);
// The highest ground within the radius no higher than the position's height + 12;
// -1000000 when there is none.
float findFloorBelow(const Vec3* position, float radius);
// The highest ground within the radius at any height; -1000000 when there is none.
float findHighestFloor(const Vec3* position, float radius);
// 1.0 when a sample with the wall bit lies within the radius, else 0.0.
float isNearWallSample(const Vec3* position, float radius);
// The fraction of the move a circle can make before ground too high to step onto (or a
// sample with a bit of the mask) stops it; 1 when nothing does, below 0 when the circle
// already overlaps a wall ahead. The normal receives the horizontal contact normal.
float sweepAgainstWalls(const Vec3* start, Vec3 move, float radius, int wallMask, Vec3* normal);

// World parts (movable groups of world objects). A negative or unknown index does nothing.
int32_t claimWorldPart(const Vec3* position);
void getWorldPartBounds(int32_t index, Vec3* minimum, Vec3* maximum);
void setWorldPartHeight(int32_t index, float height);
void markWorldPartUnlit(int32_t index);
void placeWorldPart(int32_t index, const Vec3* offset, int16_t heading);
// Gives a claimed part back (its claimed flag cleared).
void releaseWorldPart(int32_t index);
// Sets (ignored true) or clears the part's floor tile flag FloorTile::Ignored: an ignored
// tile is no floor and no wall to the collision queries.
void setWorldPartIgnored(int32_t index, bool ignored);
// The base height of the part's floor tile; 0 for a negative or unknown index.
int16_t worldPartBaseHeight(int32_t index);
// A part's rest frame: its rotation pair (each over 32767), its rest position in world
// units (the stored quarter units times 0.25) and the mirror flag of its first world object.
struct WorldPartFrame {
    float cosine, sine;
    Vec3 rest;
    bool mirrored;
};
// False (and nothing written) for a negative or unknown index.
bool getWorldPartFrame(int32_t index, WorldPartFrame* frame);
