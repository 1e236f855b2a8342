#pragma once
// For the fuzz targets that load and free lumps: nothing registered on loaded data may outlive
// the memory it lies in or names. Every field registration of the handle map, every sample a
// sound field names, and every sound registry row (its item and its name) must lie in the
// block of a lump still loaded, or in one of the ranges the target names as live (a
// conversation's copied talking clips). A row or field left in memory given back is a use
// after free waiting for the next block at that address.
#include "audio/sound_registry.h"
#include "engine/block_heap.h"
#include "engine/lumps/lump_manager.h"
#include "port/pointer_handle_map.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

namespace fuzzsupport {

struct LiveRange {
    const uint8_t* begin;
    size_t bytes;
};

inline bool liesIn(const void* p, size_t bytes, const uint8_t* begin, size_t size) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto from = reinterpret_cast<uintptr_t>(begin);
    return begin && at >= from && at - from <= size && size - (at - from) >= bytes;
}

// The bytes of a loaded lump's block.
inline size_t lumpBlockBytes(const uint8_t* lump) {
    const int32_t payload = heapPayloadSize(lump);
    return size_t(payload > 0 ? payload : 0);
}

// Whether [p, p + bytes) lies inside a loaded lump's block or one of `live`.
inline bool liesInLiveMemory(const void* p, size_t bytes, const std::vector<LiveRange>& live) {
    for (int32_t i = 0; i < loadedLumps.count; ++i) {
        const uint8_t* lump = loadedLumps.rows[i].data;
        if (liesIn(p, bytes, lump, lumpBlockBytes(lump))) return true;
    }
    for (const LiveRange& r : live)
        if (liesIn(p, bytes, r.begin, r.bytes)) return true;
    return false;
}

// One field registration as the walk gives it.
struct FieldRegistration {
    const uint8_t* field;
    HandleKind kind;
    const void* pointer;
    bool operator<(const FieldRegistration& o) const {
        return std::tie(field, kind, pointer) < std::tie(o.field, o.kind, o.pointer);
    }
    bool operator==(const FieldRegistration& o) const {
        return field == o.field && kind == o.kind && pointer == o.pointer;
    }
};

// Every field registration, in address order.
inline std::vector<FieldRegistration> fieldRegistrations() {
    std::vector<FieldRegistration> all;
    pointerHandleMap().forEachField(
        [](void* context, const uint8_t* field, HandleKind kind, const void* pointer) {
            static_cast<std::vector<FieldRegistration>*>(context)->push_back({field, kind, pointer});
        },
        &all);
    return all;
}

// Traps on a field registration, a sample named by a sound field, or a sound registry row
// outside live memory.
inline void checkRegistrationsLive(const std::vector<LiveRange>& live = {}) {
    for (const FieldRegistration& r : fieldRegistrations()) {
        if (!liesInLiveMemory(r.field, 4, live)) __builtin_trap(); // outlived its field's memory
        if (r.kind == HandleKind::SoundSample && !liesInLiveMemory(r.pointer, kWaveItemHeaderSize, live))
            __builtin_trap(); // names a sample whose lump is gone
    }
    for (int32_t i = 0; i < soundRegistry.count; ++i) {
        const SoundRegistryEntry& row = soundRegistry.rows[i];
        if (!liesInLiveMemory(row.item, kWaveItemHeaderSize, live) || !liesInLiveMemory(row.name, 1, live))
            __builtin_trap(); // a sample row outlived its lump
    }
}

// Traps unless freeing the block [begin, begin + bytes) took exactly what lay in it and the
// sound fields naming samples in it: `before` is the walk from before the free, and every
// other registration is still there as it was.
inline void checkOnlyItsOwnGone(const std::vector<FieldRegistration>& before, const uint8_t* begin, size_t bytes) {
    std::vector<FieldRegistration> kept;
    for (const FieldRegistration& r : before) {
        if (liesIn(r.field, 1, begin, bytes)) continue;
        if (r.kind == HandleKind::SoundSample && liesIn(r.pointer, 1, begin, bytes)) continue;
        kept.push_back(r);
    }
    if (fieldRegistrations() != kept) __builtin_trap(); // took another's, or left its own
}

} // namespace fuzzsupport
