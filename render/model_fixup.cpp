// The model fix-up: the entry is checked whole before any device call, then its vertices,
// indices and points go into device buffers whose handles replace the block offsets. The
// release undoes it. A table of fixed-up models remembers how many bytes each kept, so that
// the queries never read what the lump manager has given back.
#include "render/vif_model.h"

#include "engine/engine_hooks.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/render_lock.h"
#include "gfx/device.h"
#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"
#include "render/device_buffers.h"

#include <cstdio>
#include <unordered_map>

int32_t modelRefusals = 0;
int32_t modelBufferFailures = 0;
int32_t modelHighPaletteSlots = 0;

namespace {

// Bytes of model data put into device buffers so far (statistics).
int64_t modelBufferBytes = 0;

// The largest palette slot whose skinning registers stay clear of the halo and axis-scale
// constants.
constexpr int kLastSafePaletteSlot = 43;

int32_t i32At(const uint8_t* p) { return int32_t(KOT::loadU32LE(p)); }

// A fixed-up model: the bytes it kept (its whole entry when it kept everything) and the
// fields its buffers were registered on with their handles, so that a release never depends
// on what the entry holds.
struct FixedUpModel {
    int32_t kept = 0;
    PointerHandle vertices = 0, indices = 0, points = 0;
    const uint8_t* pointField = nullptr;
};

std::unordered_map<const uint8_t*, FixedUpModel>& fixedUpModels() {
    static auto* table = new std::unordered_map<const uint8_t*, FixedUpModel>();
    return *table;
}

void releaseHandle(const uint8_t* field, PointerHandle handle, HandleKind kind) {
    releaseDeviceBuffer(pointerHandleMap().eraseKeptHandle(field, handle, kind));
}

void releaseBuffers(const uint8_t* e, const FixedUpModel& m) {
    if (gDevice && (m.vertices || m.points)) setStreamSource(nullptr, 0);
    releaseHandle(e + kVifVertexField, m.vertices, HandleKind::VertexBuffer);
    releaseHandle(e + kVifIndexField, m.indices, HandleKind::IndexBuffer);
    releaseHandle(m.pointField, m.points, HandleKind::VertexBuffer);
}

struct Layout {
    int32_t parts = 0;
    int32_t stride = kVifVertexSize;
    int64_t vertexAt = -1;  // the block's byte size field; -1 none
    int64_t vertexBytes = 0;
    int64_t indexAt = -1;   // -1 none
    int64_t indexCount = 0;
    int64_t pointAt = 0;    // 0 none
    int64_t pointCount = 0; // A + B
    bool highSlot = false;
};

// The first fault found, or null for an entry the fix-up can trust.
const char* checkModel(const uint8_t* e, int64_t size, Layout& L) {
    if (size < kVifBoundariesField) return "shorter than its header";
    L.parts = int8_t(e[kVifPartCountField]);
    if (L.parts < 0 || L.parts > kVifMaxParts) return "part count outside 0..63";
    const int64_t boundaries = kVifBoundariesField + 4 * (2 * int64_t(L.parts) + 2);
    if (boundaries > size) return "part boundaries past the entry";
    L.stride = (e[kVifFlagsField] & kVifHaloVertices) ? kVifHaloVertexSize : kVifVertexSize;

    const int32_t vertexField = i32At(e + kVifVertexField);
    if (vertexField != kVifVertexField) {
        if (vertexField < kVifBoundariesField || int64_t(vertexField) + 4 > size)
            return "vertex block outside the entry";
        L.vertexBytes = i32At(e + vertexField);
        if (L.vertexBytes < 0 || vertexField + 4 + L.vertexBytes > size)
            return "vertex block outside the entry";
        if (L.vertexBytes % L.stride != 0) return "vertex bytes not a multiple of the vertex size";
        if (L.vertexBytes > 0) L.vertexAt = vertexField;
    }
    L.indexCount = i32At(e + boundaries - 4); // B[2n+1]
    int64_t previous = 0;
    for (int64_t at = kVifBoundariesField; at < boundaries; at += 4) {
        const int64_t b = i32At(e + at);
        if (b < previous) return "part boundaries out of order";
        previous = b;
    }
    const int32_t indexField = i32At(e + kVifIndexField);
    if (indexField != kVifIndexField) {
        if (indexField < kVifBoundariesField || indexField + 2 * L.indexCount > size)
            return "index block outside the entry";
        L.indexAt = indexField;
    }
    if (L.vertexAt >= 0 && L.indexAt < 0) return "vertices without an index block";
    if (L.vertexAt >= 0) {
        const int64_t vertices = L.vertexBytes / L.stride;
        for (int64_t i = 0; i < L.indexCount; ++i)
            if (KOT::loadU16LE(e + L.indexAt + 2 * i) >= vertices) return "an index past the vertices";
    }
    for (int slot = 0; slot < 2 * kVifPaletteSlots; ++slot) {
        const int bone = int8_t(e[kVifPaletteField + slot]);
        if (bone < -1 || bone >= kVifPaletteSlots) return "a palette bone outside -1..63";
        if (bone >= 0 && slot % kVifPaletteSlots > kLastSafePaletteSlot) L.highSlot = true;
    }
    L.pointAt = 16 * int64_t(e[kVifPointStreamField]);
    if (L.pointAt != 0) {
        if (L.pointAt + kVifPointHeaderSize > size) return "point stream outside the entry";
        const int64_t a = i32At(e + L.pointAt), b = i32At(e + L.pointAt + 4);
        if (a < 0 || b < 0 || L.pointAt + kVifPointHeaderSize + kVifPointSize * (a + b) > size)
            return "point stream outside the entry";
        L.pointCount = a + b;
        for (int64_t i = 0; i < L.pointCount; ++i) {
            const int16_t offset = int16_t(KOT::loadU16LE(e + L.pointAt + kVifPointHeaderSize +
                                                          kVifPointSize * i + 6));
            if (offset < 0 || (offset >> 2) >= kVifPaletteSlots) return "a point's palette slot outside 0..63";
        }
    }
    return nullptr;
}

// The bytes to keep: up to the index block rounded up to 64, when everything read later lies
// before that; 0 (all) otherwise.
int32_t keptBytes(const uint8_t* e, int64_t size, const Layout& L) {
    const int64_t indexAt = L.indexAt >= 0 ? L.indexAt : kVifIndexField;
    const int64_t kept = (indexAt + 63) / 64 * 64; // may reach past the entry: nothing freed
    const int64_t ends[] = {
        kVifPartBoxBase + 8 * int64_t(L.parts) + kVifPartBoxSize * int64_t(L.parts),
        L.pointAt ? L.pointAt + kVifPointHeaderSize + kVifPointSize * L.pointCount : 0,
        e[kVifHullTableField] ? 16 * int64_t(e[kVifHullTableField]) + kVifHullPartSize * L.parts : 0,
        // Variant and attachment records are checked one by one; their tables must start inside.
        e[kVifVariantTableField] ? 16 * int64_t(e[kVifVariantTableField]) + 1 : 0,
        e[kVifAttachmentTableField] ? 16 * int64_t(e[kVifAttachmentTableField]) + 1 : 0,
    };
    for (int64_t end : ends)
        if (end > kept) return 0;
    return int32_t(kept);
}

void report(bool& once, const char* what, const char* detail) {
    if (once) return;
    once = true;
    std::fprintf(stderr, "krux: %s%s\n", what, detail);
}

void bufferRefused() {
    static bool once = false;
    ++modelBufferFailures;
    report(once, "model buffer refused with no texture left to evict: ",
           "the model goes without it");
}

int32_t fixUpModelHook(uint8_t* entry, int32_t size) { return fixUpModel(entry, size); }
void releaseModelHook(uint8_t* entry, int32_t size) { releaseModel(entry, size); }

} // namespace

int32_t fixUpModel(uint8_t* e, int32_t size) {
    if (!e || size <= 0) return 0;
    RenderLockScope lock; // held already by the lump fix-up; taken again it costs nothing
    // New bytes at the address of a model fixed up before: its old buffers go first.
    if (auto old = fixedUpModels().find(e); old != fixedUpModels().end()) {
        releaseBuffers(e, old->second);
        fixedUpModels().erase(old);
    }
    Layout L;
    if (const char* fault = checkModel(e, size, L)) {
        static bool once = false;
        ++modelRefusals;
        if (entryBeingFixedUp && lumpBeingFixedUp)
            std::fprintf(stderr, "krux: model \"%s\" of \"res/%s\" refused (not drawn): %s\n",
                         entryBeingFixedUp, lumpBeingFixedUp, fault);
        else
            report(once, "model refused (not drawn): ", fault);
        // Raw offsets must never be read as handles: no buffers, no point stream.
        if (size >= kVifIndexField + 4) {
            KOT::storeU32LE(e + kVifVertexField, 0);
            KOT::storeU32LE(e + kVifIndexField, 0);
        }
        if (size > kVifPointStreamField) e[kVifPointStreamField] = 0;
        fixedUpModels()[e] = FixedUpModel{size};
        return 0;
    }
    if (L.highSlot) {
        static bool once = false;
        ++modelHighPaletteSlots;
        report(once, "model palette uses a slot above 43: ",
               "its skinning matrices overlap the halo and axis-scale constants");
    }

    FixedUpModel record;
    KOT::storeU32LE(e + kVifVertexField, 0);
    KOT::storeU32LE(e + kVifIndexField, 0);
    if (L.vertexAt >= 0) {
        modelBufferBytes += L.vertexBytes + 2 * L.indexCount;
        VertexBufferHeader* vertices = createFilledVertexBuffer(
            e + L.vertexAt + 4, uint32_t(L.vertexBytes), BufferRetry::EvictTextures);
        IndexBufferHeader* indices =
            vertices ? createFilledIndexBuffer(e + L.indexAt, uint32_t(L.indexCount),
                                               BufferRetry::EvictTextures)
                     : nullptr;
        if (vertices && indices) {
            record.vertices = registerField(e + kVifVertexField, vertices, HandleKind::VertexBuffer);
            record.indices = registerField(e + kVifIndexField, indices, HandleKind::IndexBuffer);
        } else {
            releaseDeviceBuffer(vertices); // one without the other draws nothing
            bufferRefused();
        }
    }
    if (L.pointAt) {
        uint8_t* stream = e + L.pointAt;
        KOT::storeU32LE(stream + 8, 0);
        if (L.pointCount > 0) {
            const int64_t bytes = kVifPointSize * L.pointCount;
            modelBufferBytes += bytes;
            VertexBufferHeader* points = createFilledVertexBuffer(
                stream + kVifPointHeaderSize, uint32_t(bytes), BufferRetry::EvictTextures);
            if (points) {
                record.points = registerField(stream + 8, points, HandleKind::VertexBuffer);
                record.pointField = stream + 8;
            } else
                bufferRefused(); // no shadow; the points still place particles
        }
    }
    const int32_t kept = keptBytes(e, size, L);
    record.kept = kept && kept < size ? kept : size;
    fixedUpModels()[e] = record;
    return kept;
}

void releaseModel(uint8_t* e, int32_t) {
    auto it = fixedUpModels().find(e);
    if (it == fixedUpModels().end()) return; // never fixed up here: its fields are not handles
    const FixedUpModel m = it->second;
    fixedUpModels().erase(it);
    RenderLockScope lock;
    releaseBuffers(e, m);
    if (m.kept < kVifBoundariesField) return; // a refused stub: nothing was written
    KOT::storeU32LE(e + kVifVertexField, 0);
    KOT::storeU32LE(e + kVifIndexField, 0);
    const int64_t pointAt = 16 * int64_t(e[kVifPointStreamField]);
    if (pointAt && pointAt + kVifPointHeaderSize <= m.kept) KOT::storeU32LE(e + pointAt + 8, 0);
    e[kVifPointStreamField] = 0;
}

int32_t modelKeptBytes(const uint8_t* model) {
    auto it = fixedUpModels().find(model);
    return it == fixedUpModels().end() ? -1 : it->second.kept;
}

void installModelHooks() {
    engineHooks.fixUpModel = &fixUpModelHook;
    engineHooks.releaseModel = &releaseModelHook;
}
