#pragma once
// Water surfaces: world objects with flag 0x80 borrow a ripple patch from a small pool (least
// recently drawn first), step it once per logic pass with random drops, exchange edges with
// their neighbours and draw it from one of two vertex buffers in turn. Also the water queries
// of the game (probeWater, findWaterObjectsInBox) and the pushes of wading and splashing
// things (disturbWater). Main thread only.
#include "engine/math/vector.h"
#include "render/water_grid.h"

#include <cstdint>

struct VertexBufferHeader;
struct IndexBufferHeader;

inline constexpr int32_t kWaterVertexBytes = 20;
inline constexpr int32_t kWaterBufferVertices = 1056;
inline constexpr int32_t kWaterIdleTicks = 300;
inline constexpr int32_t kNeverDrawn = -100000;

struct WaterPatch {
    VertexBufferHeader* buffers[2];
    WaterGrid grid;
    uint8_t* world;     // the owner's world block
    int32_t lastDrawn;  // gameTick of the last drawing
    WaterPatch* next;   // towards the least recently drawn
    WaterPatch* prev;   // towards the most recently drawn
    uint8_t* owner;     // the water object record using the patch, null when free
};

struct WaterPool {
    WaterPatch* patches;
    int32_t count;
    WaterPatch* head; // most recently drawn
    WaterPatch* tail; // least recently drawn
};
extern WaterPool waterPool;
// Shared by every patch: a drop falls when it goes below 0; 0 after the level teardown.
extern int32_t dropCountdown;

// Start-up: the 2038 strip indices as an index buffer (nothing while there is no device).
void initPatchGridBuffers();
// Renderer shut-down: the pool and the index buffer go while the device runs.
void releasePatchGridBuffers();
// Releases the pool (both buffers of each patch, then the array; owners lose their patch) and,
// for n > 0, allocates n patches with their buffers. A failed allocation leaves no pool
// (reported); a patch whose buffers were refused is never drawn.
void allocWaterPatches(int32_t n);
// Body of the task "runwater": steps the patches while a level is loaded.
void runWater();
// Nothing while paused, settling after a load, or without a pool. Frees patches undrawn for
// 300 ticks, drops, steps, then exchanges edges with the low-side neighbours.
void stepWaterPatches();
// Called by the world drawing's deferred pass for flag 0x80 objects. Takes a patch (the least
// recently drawn) when the object holds none; nothing at all with a pool of 0.
void drawWaterObject(uint8_t* world, uint8_t* object);
// Pushes the velocities of the water around the point (amount at the point, falling off
// quadratically to 0 at the radius); returns how many water objects were found (with or
// without a patch). Objects under 6 units wide and radii <= 0 push nothing.
int32_t disturbWater(const Vec3* position, float amount, float radius);
// 1 when a water object lies within the radius (z from position z - 1 to z + 60); then its
// box's min z, the water's surface height, in *minZ (when not null).
int probeWater(const Vec3* position, float radius, float* minZ);
// Water objects whose boxes overlap the box, at most n - 1, then a null entry (n > 0). Returns
// how many were stored.
int32_t findWaterObjectsInBox(uint8_t* world, const float minimum[3], const float maximum[3],
                              uint8_t** out, int32_t n);
// The patch a water record holds, or null.
WaterPatch* waterPatchOf(const uint8_t* waterRecord);
