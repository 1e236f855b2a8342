#pragma once
// For the lump fuzz targets: one lump's bytes loaded as the lump manager loads them, beside
// lumps of other sizes, then unloaded through unloadLump from the middle of the table. The
// rows (each in a block heap block fixed up, trimmed and listed by installLoadedLump) are the
// input, a lump whose clips play a sound of its own (built once), the input with 1100 bytes
// more after its data and the input with 2900 more: no two rows are the same size, so an
// unload that took a neighbouring row's size would give back too much or too little. They go
// middle rows first, then the first (with a row after it), then the last. Between the loads
// and the unloads the bytes no lump keeps (each lump's tail past its used bytes, every free
// block) are poisoned, so a release that reads them is reported. Each unload must take
// exactly the registrations in its own lump's block and the sound fields naming its samples,
// and afterwards every field registration, sample named and sound registry row left must lie
// in a lump still loaded (fuzz/support/live_registrations.h): the release and the block
// heap's free do that, the target never forgets anything itself.
#include "engine/block_heap.h"
#include "engine/lumps/lump_manager.h"
#include "fuzz/support/live_registrations.h"
#include "port/pointer_handle_map.h"
#include "tests/support/sounding_lump.h"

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

// The lump loaded beside the input: two clips bound to the sound it holds. Its sound rows are
// the registrations no release drops, and its sample a registry row, whatever the input is.
inline const std::vector<uint8_t>& soundingLump() {
    static const std::vector<uint8_t> bytes = testsupport::soundingClipLump("fuzzbeside", 0.04).build();
    return bytes;
}

// The sounding lump's two clips are bound (to its sample, or to one of that name the input
// registered first) unless the registry had no room for the name: without those rows the
// unloads would have nothing to leave behind.
inline void checkClipsBound(const uint8_t* lump) {
    if (!findSoundSample("fuzzbeside.vag")) return;
    int bound = 0;
    for (const FieldRegistration& r : fieldRegistrations())
        bound += r.kind == HandleKind::SoundSample && liesIn(r.field, 4, lump, lumpBlockBytes(lump));
    if (bound != 2) __builtin_trap();
}

// Loads the rows above as "fuzz0.lmp" .. "fuzz3.lmp" (as many as the heap has room for), hands
// each loaded lump and its size to `planted` (the stray words, the target's own checks),
// unloads them and checks the registrations after each unload. The input must have passed
// validateLump.
inline void loadAndUnload(const uint8_t* bytes, size_t size,
                          const std::function<void(uint8_t* lump, size_t size)>& planted) {
    ensureBlockHeap();
    PointerHandleMap& map = pointerHandleMap();
    const size_t fieldsBefore = map.fieldCount();
    const int32_t soundsBefore = soundRegistry.count;
    const int32_t firstRow = loadedLumps.count;
    struct Loaded {
        uint8_t* lump;
        size_t size;
    };
    std::vector<Loaded> rows;
    const std::vector<uint8_t>& beside = soundingLump();
    const struct {
        const uint8_t* bytes;
        size_t size;
        size_t after; // bytes past the data, no entry's
    } loads[] = {{bytes, size, 0}, {beside.data(), beside.size(), 0}, {bytes, size, 1100}, {bytes, size, 2900}};
    for (const auto& load : loads) {
        const size_t total = load.size + load.after;
        const int64_t rounded = (int64_t(total) + 2047) / 2048 * 2048 + kLumpKeptSlack;
        auto* block = rounded <= INT32_MAX ? static_cast<uint8_t*>(heapAlloc(int32_t(rounded), "lump from gob")) : nullptr;
        if (!block) break;
        std::memcpy(block, load.bytes, load.size);
        std::memset(block + load.size, 0xA5, load.after);
        const char name[] = {'f', 'u', 'z', 'z', char('0' + rows.size()), '.', 'l', 'm', 'p', 0};
        if (!installLoadedLump(name, block, int32_t(total))) __builtin_trap(); // validated before
        rows.push_back({loadedLumps.rows[loadedLumps.count - 1].data, total});
        if (load.bytes == beside.data()) checkClipsBound(rows.back().lump);
    }
    for (const Loaded& row : rows) planted(row.lump, row.size);
    poisonUnkeptBytes();
    // The middle rows, then the first of those left (with a row after it), then the last.
    const size_t order[] = {1, 2, 0, 3};
    for (size_t k : order) {
        if (k >= rows.size()) continue;
        const std::vector<FieldRegistration> before = fieldRegistrations();
        const size_t bytes = lumpBlockBytes(rows[k].lump);
        unloadLump(rows[k].lump);
        checkOnlyItsOwnGone(before, rows[k].lump, bytes);
        checkRegistrationsLive();
    }
    unpoisonArena();
    if (loadedLumps.count != firstRow) __builtin_trap();
    if (map.fieldCount() != fieldsBefore || soundRegistry.count != soundsBefore) __builtin_trap();
}

} // namespace fuzzsupport
