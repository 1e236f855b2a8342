#pragma once
// For the lump fuzz targets: one lump's bytes loaded as the lump manager loads them, three
// times over (rows of the loaded-lump table, each in a block heap block fixed up, trimmed and
// listed by installLoadedLump), then unloaded through unloadLump: the middle row first, then
// the first (a row loaded after it), then the last. Between the loads and the unloads the
// bytes no lump keeps (each lump's tail past its used bytes, every free block) are poisoned, so
// a release that reads them is reported. Each unload must take exactly its own lump's field
// registrations: the others' still count, and at the end the map holds what it held before.
#include "engine/block_heap.h"
#include "engine/lumps/lump_manager.h"
#include "port/pointer_handle_map.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace fuzzsupport {

// The block heap the lumps load into, made once (the game's 64 MiB arena).
inline void ensureBlockHeap() {
    static const bool made = createBlockHeapArena();
    if (!made) __builtin_trap();
}

inline void poisonUnkeptBytes() {
    BlockHeader* b = blockHeap.first;
    do {
        if (b->state == kBlockFree)
            ASAN_POISON_MEMORY_REGION(reinterpret_cast<uint8_t*>(b) + kBlockHeaderSize, size_t(b->size));
        b = b->next;
    } while (b != blockHeap.first);
    for (int32_t i = 0; i < loadedLumps.count; ++i) {
        const LoadedLump& row = loadedLumps.rows[i];
        const int32_t payload = heapPayloadSize(row.data);
        const int32_t used = row.keptSize - kLumpKeptSlack;
        if (used >= 0 && payload > used) ASAN_POISON_MEMORY_REGION(row.data + used, size_t(payload - used));
    }
}

inline void unpoisonArena() {
    auto* first = reinterpret_cast<uint8_t*>(blockHeap.first);
    ASAN_UNPOISON_MEMORY_REGION(first, size_t(blockHeap.arenaEnd - first));
}

// Loads `bytes` as rows "fuzz0.lmp" .. "fuzz2.lmp" (as many as the heap has room for), hands
// each loaded lump to `planted` (the stray words), unloads them middle first and checks the
// field registrations after each unload. The lump must have passed validateLump.
inline void loadAndUnloadThrice(const uint8_t* bytes, size_t size, const std::function<void(uint8_t*)>& planted) {
    ensureBlockHeap();
    PointerHandleMap& map = pointerHandleMap();
    const size_t fieldsBefore = map.fieldCount();
    const int32_t firstRow = loadedLumps.count;
    std::vector<uint8_t*> lumps;
    std::vector<size_t> fieldsOf;
    for (int i = 0; i < 3; ++i) {
        const int64_t rounded = (int64_t(size) + 2047) / 2048 * 2048 + kLumpKeptSlack;
        auto* block = rounded <= INT32_MAX ? static_cast<uint8_t*>(heapAlloc(int32_t(rounded), "lump from gob")) : nullptr;
        if (!block) break;
        std::memcpy(block, bytes, size);
        const char name[] = {'f', 'u', 'z', 'z', char('0' + i), '.', 'l', 'm', 'p', 0};
        const size_t fields = map.fieldCount();
        if (!installLoadedLump(name, block, int32_t(size))) __builtin_trap(); // validated before
        fieldsOf.push_back(map.fieldCount() - fields);
        lumps.push_back(loadedLumps.rows[loadedLumps.count - 1].data);
    }
    for (uint8_t* lump : lumps) planted(lump);
    poisonUnkeptBytes();
    // The middle row, then the first of those left (with a row after it), then the last.
    const size_t order[] = {1, 0, 2};
    size_t fieldsLeft = fieldsBefore;
    for (size_t f : fieldsOf) fieldsLeft += f;
    for (size_t k : order) {
        if (k >= lumps.size()) continue;
        unloadLump(lumps[k]);
        fieldsLeft -= fieldsOf[k];
        if (map.fieldCount() != fieldsLeft) __builtin_trap(); // its own registrations, no other's
    }
    unpoisonArena();
    if (loadedLumps.count != firstRow) __builtin_trap();
    if (map.fieldCount() != fieldsBefore) __builtin_trap();
}

} // namespace fuzzsupport
