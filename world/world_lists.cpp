#include "world/world_lists.h"

#include "play/play_state.h"
#include "port/file/windows_file.h"
#include "port/mem/heap.h"
#include "port/pointer_handle_map.h"
#include "world/world_block.h"
#include "world/world_device.h"
#include "world/world_meshes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace world;

// The lists each set-up block loaded, by slot (null: absent or never present).
struct LoadedLists {
    const uint8_t* block;
    std::vector<uint8_t*> lists;
    std::vector<std::vector<int32_t>> lastUse; // per slot, one frame per record
};
std::vector<LoadedLists> loaded;

LoadedLists* listsOf(const uint8_t* block) {
    for (LoadedLists& l : loaded)
        if (l.block == block) return &l;
    return nullptr;
}

struct HeapBlockFree {
    void operator()(uint8_t* block) const { memFree(block); }
};
using FileBytes = std::unique_ptr<uint8_t[], HeapBlockFree>;

// The whole level texture file; null when it cannot be opened or read. The buffer is not
// cleared first: the read fills all of it, and clearing half a megabyte the read overwrites
// was a fair part of a level load.
FileBytes readLevelTextureFile(int64_t& size) {
    size = 0;
    char path[128];
    std::snprintf(path, sizeof path, "d:\\res\\%s.tex", currentLevelName);
    WINEMU::HANDLE* h = WINEMU::createFile(path, WINEMU::kGenericRead);
    if (!WINEMU::isHandle(h)) return nullptr;
    auto* file = static_cast<WINEMU::WindowsFile*>(h);
    file->file.seek(0, 2);
    const int64_t end = file->file.tell();
    file->file.seek(0, 0);
    FileBytes bytes;
    if (end > 0 && end < 0x7FFFFFFF) {
        bytes.reset(static_cast<uint8_t*>(memAllocForOverwrite(static_cast<size_t>(end), "level texture file")));
        if (bytes && file->file.read(bytes.get(), static_cast<uint32_t>(end)) != static_cast<uint32_t>(end))
            bytes.reset();
    }
    WINEMU::closeHandle(h);
    if (bytes) size = end;
    return bytes;
}

} // namespace

void loadWorldTextureLists(uint8_t* b) {
    int64_t size = 0;
    const FileBytes file = listSlotCount(b) > 0 ? readLevelTextureFile(size) : nullptr;
    loadWorldTextureListsFrom(b, file.get(), size);
}

void loadWorldTextureListsFrom(uint8_t* b, const uint8_t* file, int64_t size) {
    releaseWorldTextureLists(b); // a second load replaces the first
    const int32_t slots = listSlotCount(b);
    uint8_t* table = listTable(b);
    LoadedLists entry{b, std::vector<uint8_t*>(static_cast<size_t>(std::max(slots, 0)), nullptr),
                      std::vector<std::vector<int32_t>>(static_cast<size_t>(std::max(slots, 0)))};
    for (int32_t s = 0; file && s < slots; ++s) {
        uint8_t* slot = table + s * kListSlotSize;
        const int64_t at = i32(slot), present = i32(slot + 4);
        if (!present || !at) continue;
        // Offsets and counts come from the file: a list that does not fit stays absent.
        if (at < 0 || at + TextureList::Records > size) continue;
        const int64_t n = i32(file + at);
        if (n < 0 || n > (size - at - TextureList::Records) / TextureList::RecordSize) continue;
        auto* list = static_cast<uint8_t*>(memAlloc(static_cast<size_t>(4 + TextureList::RecordSize * n), "unnamed_allocation"));
        if (!list) continue;
        put32(list, static_cast<int32_t>(n));
        std::memcpy(list + 4, file + at + TextureList::Records, static_cast<size_t>(TextureList::RecordSize * n));
        for (int64_t k = 0; k < n; ++k) {
            uint8_t* record = list + 4 + TextureList::RecordSize * k;
            put32(record + TextureList::TextureHandle, 0);
            put32(record + TextureList::PaletteHandle, 0);
            setUpWorldListImage(record, file, static_cast<size_t>(size),
                                static_cast<size_t>(at + TextureList::Records + TextureList::RecordSize * k));
        }
        KOT::storeU64LE(slot, reinterpret_cast<uintptr_t>(list));
        entry.lists[static_cast<size_t>(s)] = list;
        entry.lastUse[static_cast<size_t>(s)].assign(static_cast<size_t>(n), frameCounter.load());
    }
    finishWorldListImages();
    loaded.push_back(std::move(entry));
}

uint8_t* worldTextureList(const uint8_t* b, int32_t number) {
    LoadedLists* l = listsOf(b);
    if (!l) return nullptr;
    const int64_t slot = int64_t(number) - header(b, WorldHeader::FirstList);
    if (slot < 0 || slot >= int64_t(l->lists.size())) return nullptr;
    return l->lists[static_cast<size_t>(slot)];
}

int32_t* worldListLastUse(const uint8_t* b, int32_t number) {
    LoadedLists* l = listsOf(b);
    if (!l) return nullptr;
    const int64_t slot = int64_t(number) - header(b, WorldHeader::FirstList);
    if (slot < 0 || slot >= int64_t(l->lists.size()) || !l->lists[static_cast<size_t>(slot)]) return nullptr;
    return l->lastUse[static_cast<size_t>(slot)].data();
}

void forEachWorldListImage(const uint8_t* b, void (*visit)(uint8_t*, int32_t, void*), void* context) {
    LoadedLists* l = listsOf(b);
    if (!l) return;
    for (size_t s = 0; s < l->lists.size(); ++s) {
        uint8_t* list = l->lists[s];
        if (!list) continue;
        const std::vector<int32_t>& frames = l->lastUse[s];
        for (size_t k = 0; k < frames.size(); ++k)
            visit(list + 4 + TextureList::RecordSize * k, frames[k], context);
    }
}

void releaseWorldTextureLists(uint8_t* b) {
    LoadedLists* l = listsOf(b);
    if (!l) return;
    for (size_t s = 0; s < l->lists.size(); ++s) {
        uint8_t* list = l->lists[s];
        if (!list) continue;
        for (int32_t k = 0, n = i32(list); k < n; ++k) releaseWorldListImage(list + 4 + TextureList::RecordSize * k);
        // The main heap drops no registrations as the block heap does: whatever is still
        // registered on the list's words goes here with its memory, however its images went.
        pointerHandleMap().forgetFieldsIn(list, 4 + size_t(TextureList::RecordSize) * l->lastUse[s].size());
        memFree(list);
    }
    loaded.erase(loaded.begin() + (l - loaded.data()));
}
