/*
 * Creates and releases the device buffers of a world block's shared meshes, and returns water
 * patches to their pool. setUpWorldMesh rebases the mesh's two data offsets, creates a vertex and
 * an index buffer from the data they lead to, registers each buffer against its field and negates
 * the marker. releaseWorldMesh erases those registrations, releases the buffers and negates the
 * marker again, so the marker's sign flips with each call.
 */
#include "world/world_meshes.h"

#include "port/pointer_handle_map.h"
#include "world/world_block.h"
#include "world/world_device.h"

using namespace world;

void setUpWorldMesh(uint8_t* block, uint8_t* mesh) {
    // The data offsets still count from the block start; the fields end up holding handles.
    const int64_t meshAt = mesh - block;
    // Example: a mesh at block offset 0x200 whose vertex data lies at 0x300 stores 0x100; the
    // index offset is reduced by a further 8.
    put32(mesh + WorldMeshRecord::Vertices,
          static_cast<int32_t>(i32(mesh + WorldMeshRecord::Vertices) - meshAt));
    put32(mesh + WorldMeshRecord::Indices,
          static_cast<int32_t>(i32(mesh + WorldMeshRecord::Indices) - (meshAt + 8)));
    const uint8_t* vertices = follow(mesh + WorldMeshRecord::Vertices);
    const uint8_t* indices = follow(mesh + WorldMeshRecord::Indices);
    void* vb = createWorldVertexBuffer(vertices + 4, static_cast<uint32_t>(i32(vertices)));
    void* ib = createWorldIndexBuffer(indices, static_cast<uint32_t>(i32(mesh + WorldMeshRecord::IndexCount)));
    registerField(mesh + WorldMeshRecord::Vertices, vb, HandleKind::VertexBuffer);
    registerField(mesh + WorldMeshRecord::Indices, ib, HandleKind::IndexBuffer);
    put32(mesh + WorldMeshRecord::Marker, -i32(mesh + WorldMeshRecord::Marker));
}

void releaseWorldMesh(uint8_t* mesh) {
    // Only what the set-up registered on the mesh goes back.
    releaseWorldBuffer(erasePointerHandle(mesh + WorldMeshRecord::Vertices, HandleKind::VertexBuffer));
    releaseWorldBuffer(erasePointerHandle(mesh + WorldMeshRecord::Indices, HandleKind::IndexBuffer));
    put32(mesh + WorldMeshRecord::Vertices, 0);
    put32(mesh + WorldMeshRecord::Indices, 0);
    put32(mesh + WorldMeshRecord::Marker, -i32(mesh + WorldMeshRecord::Marker));
}

void (*waterPatchReturnHook)(void* patch) = nullptr;

void releaseWaterPatchOf(uint8_t* water) {
    // The field holds the patch pointer as a little-endian 64-bit value; it is cleared even when
    // no hook is installed to take the patch.
    void* patch = reinterpret_cast<void*>(uintptr_t(KOT::loadU64LE(water + WaterRecord::Patch)));
    if (patch && waterPatchReturnHook) waterPatchReturnHook(patch);
    KOT::storeU64LE(water + WaterRecord::Patch, 0);
}
