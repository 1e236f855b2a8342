/*
 * Carves one arena into a circular, address-ordered list of headed blocks. heapAlloc walks it
 * first-fit from blockHeap.first and can split a free block into three: a front part, the
 * 256-aligned block it returns and a free tail. heapFree and heapShrink check a payload through
 * inUseHeader, drop the records kept on its memory and merge free neighbours. Every new header
 * comes out of the payload it splits, so freeTotal stays equal to free payload plus 40 per free
 * block through every split and merge. An arena must be set up first, or heapAlloc returns null.
 */
#include "engine/block_heap.h"

#include "engine/engine_hooks.h"
#include "kot/system/assert.h"
#include "port/mem/heap.h"
#include "port/pointer_handle_map.h"

#include <cstring>
#include <new>

BlockHeap blockHeap;

namespace {

// A tail is split off only when the spare bytes exceed this. Its payload after the 40-byte header
// is then more than 8 bytes, and the alignment lead is always larger than it.
constexpr int32_t kMinimumSplit = 48;

// Rounds up to a multiple of 8: 13 gives 16 and 16 stays 16. This keeps every header written after
// a payload 8-aligned.
int64_t roundUp8(int64_t v) { return (v + 7) & ~int64_t(7); }

BlockHeader* writeHeader(void* at, uint16_t state, int64_t size) {
    auto* h = new (at) BlockHeader{};
    h->magic = kBlockMagic;
    h->state = state;
    h->size = static_cast<int32_t>(size);
    return h;
}

// added takes its links before the neighbours change. With a lone self-linked block,
// block->next->previous is block itself, so both end up linked to each other both ways.
void linkAfter(BlockHeader* block, BlockHeader* added) {
    added->next = block->next;
    added->previous = block;
    block->next->previous = added;
    block->next = added;
}

uint8_t* payloadOf(BlockHeader* h) { return reinterpret_cast<uint8_t*>(h) + kBlockHeaderSize; }

// The header of an in-use block handed out by this heap, or null.
BlockHeader* inUseHeader(const void* payload) {
    auto p = reinterpret_cast<uintptr_t>(payload);
    auto arena = reinterpret_cast<uintptr_t>(blockHeap.first);
    auto end = reinterpret_cast<uintptr_t>(blockHeap.arenaEnd);
    if (!arena || p < arena + kBlockHeaderSize || p > end || p % 8 != 0) return nullptr;
    auto* header = static_cast<const uint8_t*>(payload) - kBlockHeaderSize;
    uint32_t word;
    // Copies the first four bytes, magic and state, and compares them as one word. Free blocks,
    // absorbed headers and foreign memory fail before the bytes are used as a BlockHeader.
    std::memcpy(&word, header, 4);
    if (word != (uint32_t(kBlockInUse) << 16 | kBlockMagic)) return nullptr;
    auto* h = reinterpret_cast<BlockHeader*>(const_cast<uint8_t*>(header));
    if (h->size < 0 || uintptr_t(h->size) > end - p) return nullptr;
    return h;
}

// Records kept on memory given back go with it: the handles registered on its fields, and the
// sound samples registered in it (the sound layer sits above: through its hook). A later block
// at these addresses must find none of them.
void forgetRecordsIn(uint8_t* begin, size_t bytes) {
    pointerHandleMap().forgetFieldsIn(begin, bytes);
    engineHooks.forgetSoundsIn(begin, bytes);
}

} // namespace

void initBlockHeap(void* arena, int32_t bytes) {
    KOT_ASSERT(arena && reinterpret_cast<uintptr_t>(arena) % 8 == 0 &&
               bytes >= kBlockHeaderSize + kMinimumSplit);
    BlockHeader* h = writeHeader(arena, kBlockFree, bytes - kBlockHeaderSize);
    h->next = h->previous = h;
    blockHeap.first = h;
    blockHeap.arenaEnd = static_cast<uint8_t*>(arena) + bytes;
    blockHeap.freeTotal = bytes - kBlockHeaderSize;
    blockHeap.minimumSplit = kMinimumSplit;
}

bool createBlockHeapArena() {
    void* arena = memAlloc(kBlockHeapArenaSize, "unnamed_allocation");
    if (!arena) return false;
    initBlockHeap(arena, kBlockHeapArenaSize);
    return true;
}

void* heapAlloc(int32_t size, const char* tag) {
    BlockHeader* first = blockHeap.first;
    if (!first || size < 0) return nullptr;
    BlockHeader* block = first;
    do {
        if (block->state == kBlockFree) {
            uint8_t* payload = payloadOf(block);
            auto address = reinterpret_cast<uintptr_t>(payload);
            int64_t lead = 0;
            if (address % kBlockAlignment != 0) {
                // Example: a payload at 0x1028 gives 0x1028 + 48 rounded down to 0x1000, plus 256,
                // which is 0x1100, a lead of 216. The lead always exceeds minimumSplit, so it
                // holds the aligned block's 40-byte header and leaves a front block of 176 bytes.
                uintptr_t aligned = (address + blockHeap.minimumSplit) / kBlockAlignment *
                                        kBlockAlignment + kBlockAlignment;
                lead = static_cast<int64_t>(aligned - address);
            }
            int64_t need = roundUp8(lead + size);
            if (block->size >= need) {
                BlockHeader* candidate = block;
                if (lead != 0) {
                    // Give up a front part so the payload lands on a 256-byte boundary.
                    BlockHeader* aligned =
                        writeHeader(payload + lead - kBlockHeaderSize, kBlockFree, block->size - lead);
                    linkAfter(block, aligned);
                    block->size = static_cast<int32_t>(lead - kBlockHeaderSize);
                    candidate = aligned;
                    need = roundUp8(size);
                }
                // Example: a 1000-byte candidate for a 100-byte request gives need 104 and a free
                // tail of 1000 - 104 - 40 = 856 bytes. A spare of 48 or less stays with the block.
                if (candidate->size - need > blockHeap.minimumSplit) {
                    BlockHeader* tail = writeHeader(payloadOf(candidate) + need, kBlockFree,
                                                    candidate->size - need - kBlockHeaderSize);
                    linkAfter(candidate, tail);
                    candidate->size = static_cast<int32_t>(need);
                }
                candidate->tag = tag;
                candidate->state = kBlockInUse;
                blockHeap.freeTotal -= candidate->size + kBlockHeaderSize;
                return payloadOf(candidate);
            }
        }
        block = block->next;
    } while (block != first);
    return nullptr;
}

void heapFree(void* payload) {
    BlockHeader* h = inUseHeader(payload);
    KOT_ASSERT_TEXT(h != nullptr, "heapFree: not a block of the block heap");
    if (!h) return;
    forgetRecordsIn(payloadOf(h), size_t(h->size));
    h->state = kBlockFree;
    h->tag = nullptr;
    blockHeap.freeTotal += h->size + kBlockHeaderSize;
    // The address tests keep the block that closes the circle apart from the first block.
    BlockHeader* next = h->next;
    // The next block is merged first and then the previous one, so a block between two free
    // neighbours folds into a single block.
    if (next->state == kBlockFree && next > h) {
        // The dead header is marked absorbed so inUseHeader rejects it.
        next->state = kBlockAbsorbed;
        h->size += next->size + kBlockHeaderSize;
        h->next = next->next;
        h->next->previous = h;
    }
    BlockHeader* previous = h->previous;
    if (previous->state == kBlockFree && previous < h) {
        h->state = kBlockAbsorbed;
        previous->size += h->size + kBlockHeaderSize;
        previous->next = h->next;
        previous->next->previous = previous;
    }
}

void heapShrink(void* payload, int32_t used) {
    BlockHeader* h = inUseHeader(payload);
    KOT_ASSERT_TEXT(h != nullptr && used >= 0, "heapShrink: not a block of the block heap");
    // Example: a 1000-byte block with 100 bytes used keeps 104 bytes, and its tail gets 1000 - 104
    // - 40 = 856.
    if (!h || used < 0 || h->size - int64_t(used) <= kBlockTrimSlack) return;
    int64_t keep = roundUp8(used);
    // The tail's new header overwrites memory of the block: what was registered there goes
    // now, the rest of the tail with its heapFree below.
    forgetRecordsIn(payloadOf(h) + keep, size_t(kBlockHeaderSize));
    BlockHeader* tail =
        writeHeader(payloadOf(h) + keep, kBlockInUse, h->size - keep - kBlockHeaderSize);
    linkAfter(h, tail);
    h->size = static_cast<int32_t>(keep);
    heapFree(payloadOf(tail));
}

int32_t heapPayloadSize(const void* payload) {
    BlockHeader* h = inUseHeader(payload);
    return h ? h->size : -1;
}
