/*
 * Draws the loaded world by walking its split tree with frustum masks and drawing each visible
 * object by kind: as a mesh with shader constants and render states, as a model loaded on demand
 * from its lump, or as water. Water and translucent objects met during the walk are queued in
 * deferredWorldList, and they are drawn only when flushDeferredWorldObjects runs after the walk.
 * drawWorld first draws the dome models around the camera, then calls renderWorldTree.
 * renderWorldTree drops idle list texture copies and advances the shared scenery animation slots
 * before it walks.
 */
#include "render/world_draw.h"

#include "anim/anim_channels.h"
#include "render/view.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "level/loaded_level.h"
#include "level/level_params.h"
#include "objects/object_tasks.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "port/pointer_handle_map.h"
#include "render/image_binding.h"
#include "render/light_grid.h"
#include "render/model_draw.h"
#include "render/render_commands.h"
#include "render/render_hooks.h"
#include "render/renderer.h"
#include "render/scene_light.h"
#include "render/tex_image.h"
#include "render/texture_cache.h"
#include "render/texture_hold.h"
#include "render/view_frustum.h"
#include "render/water.h"
#include "world/world_anim_slots.h"
#include "world/world_block.h"
#include "world/world_lists.h"

#include <cmath>
#include <cstdio>
#include <vector>

// Filled by drawWorldObject during the walk, holding at most kDeferredWorldCapacity entries, and
// emptied by each flush.
DeferredWorldList deferredWorldList = {};

namespace {

using namespace world;
namespace WO = WorldObjectRecord;

constexpr uint32_t kSourceAlpha = 0x302, kInverseSourceAlpha = 0x303, kBlendAdd = 0x8006;
constexpr uint32_t kAlphaLess = 0x201, kAlphaGreater = 0x204;
// A loaded texture list keeps its 4-byte count in front of its records.
constexpr int32_t kLoadedListRecords = 4;

// The root of the walk: everything of the level lies within this box.
constexpr CullBox kRootBox{-100000.0f, 100000.0f, -100000.0f, 100000.0f, -60.0f, 780.0f};

// A subtree waiting to be walked. It holds its node, the cull mask from its parent's test
// (kMaskInside means wholly visible, so no further tests are made) and its bounds.
struct WalkEntry {
    const uint8_t* node;
    int mask;
    CullBox box;
};

CullBox objectBox(const uint8_t* o) {
    return CullBox{f32(o + WO::BoxMin), f32(o + WO::BoxMax), f32(o + WO::BoxMin + 4),
                   f32(o + WO::BoxMax + 4), f32(o + WO::BoxMin + 8), f32(o + WO::BoxMax + 8)};
}

// Axis 0 is x, 1 is y, and any other value is z, matching the axis field of the split nodes.
void setBoxMin(CullBox& b, int axis, float v) {
    if (axis == 0) b.minX = v;
    else if (axis == 1) b.minY = v;
    else b.minZ = v;
}
void setBoxMax(CullBox& b, int axis, float v) {
    if (axis == 0) b.maxX = v;
    else if (axis == 1) b.maxY = v;
    else b.maxZ = v;
}

// The image record a mesh object takes from its texture list, or null: the list must be
// loaded and hold the record (the block check already keeps the number and the offset's form).
// A loaded list keeps its count and then its records (they stood at 64 in the file).
// `lastUse` is pointed at the record's last-use frame.
uint8_t* listImage(uint8_t* w, const uint8_t* o, int32_t** lastUse) {
    const int32_t number = i16(o + WO::ListNumber);
    uint8_t* list = worldTextureList(w, number);
    if (!list) return nullptr;
    // The record offset becomes an index: an offset of Records + 2 x RecordSize gives index 2.
    // *lastUse is left as it was when the list has no last-use frames.
    const int32_t index = (i32(o + WO::ListRecord) - TextureList::Records) / TextureList::RecordSize;
    if (index < 0 || index >= i32(list + TextureList::Count)) return nullptr;
    if (int32_t* frames = worldListLastUse(w, number)) *lastUse = frames + index;
    return list + kLoadedListRecords + index * TextureList::RecordSize;
}

// A list image left undrawn for exactly 30 frames gives up its texture's OpenGL copy; the
// texture stays and comes back when the image is next drawn.
void discardIdleCopy(uint8_t* record, int32_t lastUse, void*) {
    // Equality rather than >= makes this fire once per idle spell instead of every frame after it.
    // lastUse is stamped by drawMeshObject each time the image is bound.
    if (frameCounter - lastUse != 30) return;
    auto* texture = static_cast<ResourceHeader*>(resolveHandle(record + TextureList::TextureHandle, HandleKind::Texture));
    if (!texture || resourceKind(texture) != kResourceTexture) return;
    discardTextureCopy(reinterpret_cast<TextureHeader*>(texture));
}

// Row r of a Matrix44 as a vector of four, scaled.
void scaledRow(float out[4], const Matrix44& m, int r, float s) {
    for (int j = 0; j < 4; ++j) out[j] = m.m[r][j] * s;
}

void uploadWorldMatrix(const uint8_t* o, uint16_t flags) {
    const Matrix44& V = quarterViewProjection;
    float rows[4][4];
    // Axis-placed objects keep a code in the Cos field: bit 2 swaps the first two view rows, bit 0
    // negates row 0 and bit 1 negates row 1. Example: b = 5 gives row 0 = -V row 1 and row 1 = V
    // row 0. Other objects premultiply the z rotation (c, s; -s, c), with row 1 negated when
    // mirrored, the same rows drawWorldObjectModel builds.
    if (flags & WO::AxisPlaced) {
        const int b = i16(o + WO::Cos);
        const int b2 = (b >> 2) & 1;
        scaledRow(rows[0], V, b2, (b & 1) ? -1.0f : 1.0f);
        scaledRow(rows[1], V, 1 - b2, (b & 2) ? -1.0f : 1.0f);
    } else {
        const float c = float(i16(o + WO::Cos)) / 32767.0f, s = float(i16(o + WO::Sin)) / 32767.0f;
        for (int j = 0; j < 4; ++j) {
            rows[0][j] = c * V.m[0][j] + s * V.m[1][j];
            rows[1][j] = (flags & WO::Mirrored) ? s * V.m[0][j] - c * V.m[1][j]
                                                : c * V.m[1][j] - s * V.m[0][j];
        }
    }
    scaledRow(rows[2], V, 2, 1.0f);
    scaledRow(rows[3], V, 3, 1.0f);
    // Four rows from constant 97, after the object position at 96.
    setVertexShaderConstants(97, rows, 4);
}

// Constants 112-114 of the reflection from the camera's rotation rows.
void uploadReflection(const uint8_t* o, uint16_t flags) {
    // Only axis-placed objects reorder and negate the first two camera rows, using
    // uploadWorldMatrix's bit code. The rows go out transposed, as the first components of
    // constants 112 and 113.
    float R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R[i][j] = cameraMatrix.m[i][j] * 0.375f;
    float A[3] = {R[0][0], R[0][1], R[0][2]}, B[3] = {R[1][0], R[1][1], R[1][2]};
    if (flags & WO::AxisPlaced) {
        const int b = i16(o + WO::Cos);
        const int b2 = (b >> 2) & 1;
        for (int j = 0; j < 3; ++j) {
            A[j] = R[b2][j] * ((b & 1) ? -1.0f : 1.0f);
            B[j] = R[1 - b2][j] * ((b & 2) ? -1.0f : 1.0f);
        }
    }
    const float c[3][4] = {{A[0], B[0], R[2][0], 0.5f}, {A[1], B[1], R[2][1], 0.5f}, {0.001f, 0, 0, 0}};
    setVertexShaderConstants(112, c, 3);
}

void drawMeshObject(uint8_t* w, uint8_t* o, uint16_t flags) {
    // Image: its own, or its texture list's record (not while uploads are held).
    uint8_t* image = nullptr;
    int32_t* lastUse = nullptr;
    if (i32(o + WO::Image)) {
        image = follow(o + WO::Image);
    } else if (i16(o + WO::ListNumber) != 0) {
        // While uploads are held, list-textured objects are not drawn at all, rather than drawn
        // untextured.
        if (textureUploadHold) return;
        image = listImage(w, o, &lastUse);
    }
    // A streamed image that is not resident queues its upload, and the object is skipped for this
    // frame.
    const bool resident = image && imageTextureObject(image);
    if (image && (texFlags(image) & kTexStreamed) && !resident) {
        frameResident = 0;
        queueTextureUpload(image);
        return;
    }
    // Both device buffers must resolve; otherwise the object is skipped before any constant is
    // written.
    const uint8_t* mesh = follow(o + WO::Data);
    auto* vertices = static_cast<VertexBufferHeader*>(resolveHandle(mesh + WorldMeshRecord::Vertices, HandleKind::VertexBuffer));
    auto* indices = static_cast<IndexBufferHeader*>(resolveHandle(mesh + WorldMeshRecord::Indices, HandleKind::IndexBuffer));
    if (!vertices || !indices) return;

    uploadWorldMatrix(o, flags);
    if (flags & WO::Reflective) uploadReflection(o, flags);
    // The position goes up in its int16 units, unscaled, unlike the 0.25 scaling in
    // drawWorldObjectModel.
    const float at[4] = {float(i16(o + WO::Position)), float(i16(o + WO::Position + 2)),
                         float(i16(o + WO::Position + 4)), 0.0f};
    setVertexShaderConstants(96, at, 1);
    if (resident) {
        bindImageToStage(0, image);
        if (lastUse) *lastUse = frameCounter;
    }
    // Unlit lasts one draw. The flag is cleared in the record, so later frames take the
    // translucent or lit path, while this draw still uses the local copy.
    if (flags & WO::Unlit) {
        put16(o + WO::Flags, flags & ~WO::Unlit);
        clearWorldLights(0.0f);
    } else if (flags & WO::Translucent) {
        clearWorldLights(0.5f);
    } else {
        lightWorldObject(o);
    }
    writeVertexShader(worldShader);
    writeStreamSource(vertices, WorldMeshRecord::kVertexSize);
    setIndices(indices);
    // The draw goes with the states written right before it.
    StateValue states[6];
    // No branch below writes more than six states.
    uint32_t count = 0;
    if (flags & WO::Translucent) {
        writePixelShader(pixelShaderRecord(normalPixelShader));
        states[count++] = {kRsAlphaTestEnable, 0};
        states[count++] = {kRsDepthWrite, 0};
        states[count++] = {kRsBlendEnable, 1};
        states[count++] = {kRsBlendSrc, kInverseSourceAlpha};
        states[count++] = {kRsBlendDst, kSourceAlpha};
        states[count++] = {kRsBlendEquation, kBlendAdd};
    } else if (flags & WO::Reflective) {
        bindImageToStage(1, environmentTexture);
        writePixelShader(pixelShaderRecord(refworldPixelShader));
        states[count++] = {kRsAlphaTestEnable, 0};
    } else if (flags & WO::CutOut) {
        writePixelShader(pixelShaderRecord(normalPixelShader));
        states[count++] = {kRsAlphaRef, 64};
        states[count++] = {kRsAlphaTestEnable, 1};
        states[count++] = {kRsAlphaFunc, kAlphaLess};
    } else {
        writePixelShader(pixelShaderRecord(worldPixelShader));
        states[count++] = {kRsAlphaTestEnable, 0};
        states[count++] = {kRsAlphaRef, 64};
    }
    writeStatesAndDrawIndexed(states, count, kPrimTriangleStrip,
                              uint32_t(i32(mesh + WorldMeshRecord::IndexCount)), 0);
    // Every path ends by restoring the same defaults, so each object starts from the same state:
    // alpha test on with reference 1 and greater, blending off, depth writes on, and the normal
    // pixel shader.
    writeRenderState(kRsAlphaRef, 1);
    writeRenderState(kRsAlphaTestEnable, 1);
    writePixelShader(pixelShaderRecord(normalPixelShader));
    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsAlphaFunc, kAlphaGreater);
    writeRenderState(kRsDepthWrite, 1);
    if (flags & WO::Reflective) bindImageToStage(1, nullptr);
}

void advanceSceneryAnimations() {
    if (gamePausedForEffects()) return;
    // Only the slots before the first empty one advance, by one step per frame, and none advance
    // while the game is paused for effects.
    for (WorldAnimSlot& slot : worldAnimSlots) {
        if (slot.count == 0) break;
        advanceAnimations(slot, 1.0f, Vec3{0, 0, 0});
    }
}

void walk(uint8_t* w) {
    // Grows as deep trees need; reused between frames.
    static std::vector<WalkEntry> stack;
    // The root entry starts with kMaskStart and a box holding the whole level.
    stack.clear();
    stack.push_back(WalkEntry{follow(w + WorldHeader::TreeRoot), kMaskStart, kRootBox});
    while (!stack.empty()) {
        WalkEntry& e = stack.back();
        const uint8_t* node = e.node;
        const int16_t head = i16(node);
        // A head >= 0 marks a leaf of that many object numbers; a negative head marks a split
        // whose low 12 bits give the axis.
        if (head >= 0) {
            const int mask = e.mask;
            // The mask is copied before pop_back, because pop_back ends the entry e refers to.
            stack.pop_back();
            for (int32_t k = 0; k < head; ++k) {
                uint8_t* o = objectAt(w, u16(node + 2 + 2 * k));
                if (mask == kMaskInside || cullBox(objectBox(o), mask) != 0) drawWorldObject(w, o);
            }
            continue;
        }
        const int axis = head & 0xFFF;
        const uint8_t* low = node + 12;
        // The low child follows the 12-byte header; the high child's offset is counted in 16-bit
        // words from node + 10.
        const uint8_t* high = node + 10 + 2 * i16(node + 10);
        // A wholly visible subtree is split without culling. e is changed before push_back,
        // because growing the vector can move the entry e refers to.
        if (e.mask == kMaskInside) {
            e.node = low;
            stack.push_back(WalkEntry{high, kMaskInside, e.box});
            continue;
        }
        CullBox lowBox = e.box, highBox = e.box;
        // Split planes and z bounds are stored in quarter units, so a plane of 25 on axis 0 gives
        // the low box maxX = 100. Both children take the node's z range in place of the parent's.
        setBoxMax(lowBox, axis, float(i16(node + 2)) * 4.0f);
        setBoxMin(highBox, axis, float(i16(node + 4)) * 4.0f);
        for (CullBox* b : {&lowBox, &highBox}) {
            b->minZ = float(i16(node + 6)) * 4.0f;
            b->maxZ = float(i16(node + 8)) * 4.0f;
        }
        const int lowMask = cullBox(lowBox, e.mask);
        const int highMask = cullBox(highBox, e.mask);
        // A child with mask 0 is outside and is dropped. When both children are kept, the high
        // child is pushed last and so is walked first.
        if (lowMask && highMask) {
            e = WalkEntry{low, lowMask, lowBox};
            stack.push_back(WalkEntry{high, highMask, highBox});
        } else if (lowMask) {
            e = WalkEntry{low, lowMask, lowBox};
        } else if (highMask) {
            e = WalkEntry{high, highMask, highBox};
        } else {
            stack.pop_back();
        }
    }
}

// The lump "<base>.lmp", loaded (and waited for) when it is not.
uint8_t* modelLump(const char* base) {
    char name[96];
    std::snprintf(name, sizeof name, "%s.lmp", base);
    uint8_t* lump = findLoadedLump(name);
    if (lump) return lump;
    // This blocks, polling the disc until it is idle, then looks again, so a load that fails
    // returns null.
    loadLumpFile(name);
    while (discBusy()) pollDisc(0);
    return findLoadedLump(name);
}

uint8_t* entryData(uint8_t* lump, const char* item, const char* extension) {
    char name[96];
    std::snprintf(name, sizeof name, "%s.%s", item, extension);
    LumpEntry e = findLumpEntry(lump, name);
    return e ? e.data() : nullptr;
}

// Pointers live in the records as 64-bit little-endian values.
uint8_t* pointerAt(const uint8_t* p) { return reinterpret_cast<uint8_t*>(uintptr_t(KOT::loadU64LE(p))); }
void storePointer(uint8_t* p, const void* v) { KOT::storeU64LE(p, uint64_t(uintptr_t(v))); }

// The slot that plays the animation: a free slot met on the way is taken for it first.
AnimChannelStack* sceneryAnimSlot(uint8_t* o, const uint8_t* animation) {
    // AnimSlot holds a 1-based slot number; 0 or a value past kWorldAnimSlotCount starts the
    // search. A slot already playing the same clip is shared, so objects with one animation
    // advance together. When no slot is free and none matches, the result is null.
    const int32_t own = i32(o + WO::AnimSlot);
    if (own > 0 && own <= kWorldAnimSlotCount) return &worldAnimSlots[own - 1];
    for (int i = 0; i < kWorldAnimSlotCount; ++i) {
        WorldAnimSlot& slot = worldAnimSlots[i];
        if (slot.count == 0 && slot.capacity > 0) {
            // A newly started slot passes the test below at once, so the object stores it.
            slot.count = 1;
            slot.flags |= 0x001;
            slot.channels[0] = AnimChannel{animation, nullptr, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0x001, 0};
            randomizeAnimationPhase(slot);
        }
        if (slot.count > 0 && slot.channels[0].clip == animation) {
            put32(o + WO::AnimSlot, i + 1);
            return &slot;
        }
    }
    return nullptr;
}

} // namespace

void drawWorldObjectModel(uint8_t* o) {
    uint8_t* record = follow(o + WO::Data);
    // A null Animation field triggers the lookup. All three fields are rewritten together, and
    // they become null when the lump could not be loaded.
    if (!pointerAt(record + WorldModelRecord::Animation)) {
        const char* base = reinterpret_cast<const char*>(record + WorldModelRecord::LumpName);
        const char* item = reinterpret_cast<const char*>(record + WorldModelRecord::ItemName);
        uint8_t* lump = modelLump(base);
        storePointer(record + WorldModelRecord::Model, lump ? entryData(lump, item, "vif") : nullptr);
        storePointer(record + WorldModelRecord::Texture, lump ? entryData(lump, item, "tex") : nullptr);
        storePointer(record + WorldModelRecord::Animation, lump ? entryData(lump, item, "anm") : nullptr);
    }
    const uint8_t* model = pointerAt(record + WorldModelRecord::Model);
    if (!model) return;
    const uint8_t* animation = pointerAt(record + WorldModelRecord::Animation);
    AnimChannelStack* slot = animation ? sceneryAnimSlot(o, animation) : nullptr;

    const uint16_t flags = u16(o + WO::Flags);
    Matrix43 m{};
    // This is the placement uploadWorldMatrix uses, as a Matrix43. Rows 0 and 1 rotate about z,
    // row 2 keeps z, and row 3 holds the position converted from quarter units, so 400 becomes
    // 100.
    if (flags & WO::AxisPlaced) {
        const int b = i16(o + WO::Cos);
        const int b2 = (b >> 2) & 1;
        m.m[0][b2] = (b & 1) ? -1.0f : 1.0f;
        m.m[1][1 - b2] = (b & 2) ? -1.0f : 1.0f;
    } else {
        const float c = float(i16(o + WO::Cos)) / 32767.0f, s = float(i16(o + WO::Sin)) / 32767.0f;
        m.m[0][0] = c, m.m[0][1] = s;
        if (flags & WO::Mirrored) m.m[1][0] = s, m.m[1][1] = -c;
        else m.m[1][0] = -s, m.m[1][1] = c;
    }
    m.m[2][2] = 1.0f;
    const Vec3 at{float(i16(o + WO::Position)) * 0.25f, float(i16(o + WO::Position + 2)) * 0.25f,
                  float(i16(o + WO::Position + 4)) * 0.25f};
    m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
    // Light colours are scaled by worldModelScale for this draw only and restored afterwards.
    sceneLight.lightSet += 10;
    scaleSceneLightColours(worldModelScale, worldModelScale, worldModelScale);
    drawModel(model, pointerAt(record + WorldModelRecord::Texture), &at, &m, slot, ~uint64_t(0));
    restoreSceneLightColours();
}

void drawWorldObject(uint8_t* w, uint8_t* o) {
    const uint16_t flags = u16(o + WO::Flags);
    DeferredWorldList& d = deferredWorldList;
    // Outside the flush, water and translucent objects are queued, hidden ones included; the
    // Hidden test meets them when the flush draws them.
    if (!d.deferredPassRunning && (flags & (WO::Water | WO::Translucent))) {
        // Kept as built: past 128 in a frame the object goes undrawn.
        if (d.count < kDeferredWorldCapacity) d.entries[d.count++] = DeferredWorldEntry{w, o};
        return;
    }
    if (flags & WO::Hidden) return;
    if (flags & WO::Water) {
        drawWaterObject(w, o);
        return;
    }
    if (flags & WO::Model) {
        drawWorldObjectModel(o);
        return;
    }
    // Only the mesh path needs the device; water and models are handed on without this check.
    if (!gDevice) return;
    drawMeshObject(w, o, flags);
}

void flushDeferredWorldObjects() {
    DeferredWorldList& d = deferredWorldList;
    // The flag makes drawWorldObject draw the queued entries, in the order they were queued,
    // instead of queuing them again.
    d.deferredPassRunning = 1;
    for (int32_t i = 0; i < d.count; ++i) drawWorldObject(d.entries[i].world, d.entries[i].object);
    d.count = 0;
    d.deferredPassRunning = 0;
}

void renderWorldTree() {
    uint8_t* w = currentWorld;
    if (!w) return;
    // Idle copies are dropped before the walk stamps this frame's uses.
    forEachWorldListImage(w, discardIdleCopy, nullptr);
    advanceSceneryAnimations();
    walk(w);
}

void drawWorld() {
    if (fullScreenFlag) return;
    const Vec3 viewDirection = {cameraMatrix.m[0][2], cameraMatrix.m[1][2], cameraMatrix.m[2][2]};
    // viewFocusPoint lies 600 units from the eye along the camera matrix's third column, and it is
    // set even while a level loads.
    viewFocusPoint = vecAdd(cameraEye, vecScale(viewDirection, 600.0f));
    if (!levelLoadingFlag && domeModels[0]) {
        // Domes are drawn at the eye without depth writes, lit with directional 128 and ambient 0.
        // This lets the world drawn afterwards cover them, and they move with the camera.
        // domeModels[1] is drawn only when domeModels[0] is present.
        modelDrawFlags |= kModelNoDepthWrite;
        sceneLight.lightSet += 10;
        for (int i = 0; i < 3; ++i) {
            sceneLight.directional[i] = 128;
            sceneLight.ambient[i] = 0;
        }
        Matrix43 placed = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {cameraEye.x, cameraEye.y, cameraEye.z}}};
        for (int i = 0; i < 2; ++i)
            if (domeModels[i]) drawModel(domeModels[i], domeTextures[i], &cameraEye, &placed, nullptr, ~0ull);
        resetModelDrawSettings();
        restoreSceneLightColours();
    }
    renderWorldTree();
}
