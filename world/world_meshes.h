#pragma once
// Device resources of a world block: one vertex and one index buffer per shared mesh, and the
// loaded texture lists with a texture and a palette per image.
#include <cstdint>

// Makes the mesh's data offsets self-relative, creates its buffers (a refused buffer leaves
// its handle 0) and negates the marker.
void setUpWorldMesh(uint8_t* block, uint8_t* mesh);
// Releases both buffers, erases their handles and makes the marker positive again.
void releaseWorldMesh(uint8_t* mesh);
// Gives up the water patch a water record holds: the patch goes back to the water pool.
void releaseWaterPatchOf(uint8_t* waterRecord);
// Installed by the water renderer while it has a pool: takes a patch back (it has no owner
// from then on).
extern void (*waterPatchReturnHook)(void* patch);
// Releases every image of every loaded texture list and frees the lists.
void releaseWorldTextureLists(uint8_t* block);
