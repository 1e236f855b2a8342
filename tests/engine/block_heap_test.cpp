#include "engine/block_heap.h"
#include "engine/engine_hooks.h"
#include "port/mem/heap.h"
#include "port/pointer_handle_map.h"

#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

BlockHeader* headerOf(void* payload) {
    return reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(payload) - kBlockHeaderSize);
}

uint32_t headerWord(const void* payload) {
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(payload) - kBlockHeaderSize, 4);
    return w;
}

// An arena whose first payload is 48 bytes past a 256-byte boundary.
class BlockHeapTest : public ::testing::Test {
protected:
    static constexpr int32_t kArenaBytes = 64 * 1024;
    void SetUp() override {
        storage_ = static_cast<uint8_t*>(std::aligned_alloc(256, kArenaBytes + 256));
        std::memset(storage_, 0, kArenaBytes + 256);
        arena_ = storage_ + 8;
        initBlockHeap(arena_, kArenaBytes);
        firstPayload_ = arena_ + kBlockHeaderSize;
        ASSERT_NE(reinterpret_cast<uintptr_t>(firstPayload_) % 256, 0u);
    }
    void TearDown() override {
        blockHeap = BlockHeap{};
        std::free(storage_);
    }

    // Blocks in address order with their states, walking the circle once.
    std::vector<BlockHeader*> blocks() const {
        std::vector<BlockHeader*> out;
        BlockHeader* b = blockHeap.first;
        do {
            out.push_back(b);
            b = b->next;
        } while (b != blockHeap.first && out.size() < 1000);
        return out;
    }
    // Blocks tile the arena, links agree, the free total matches.
    void expectConsistent() const {
        auto list = blocks();
        uint8_t* at = arena_;
        int64_t freeTotal = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            BlockHeader* b = list[i];
            EXPECT_EQ(reinterpret_cast<uint8_t*>(b), at) << i;
            EXPECT_EQ(b->magic, kBlockMagic);
            EXPECT_EQ(b->next->previous, b);
            if (b->state == kBlockFree) freeTotal += b->size + kBlockHeaderSize;
            if (i > 0) {
                EXPECT_FALSE(b->state == kBlockFree && list[i - 1]->state == kBlockFree);
            }
            at += kBlockHeaderSize + b->size;
        }
        EXPECT_EQ(at, arena_ + kArenaBytes);
        // The arena's creation counts its one block without its header.
        EXPECT_EQ(blockHeap.freeTotal, freeTotal - kBlockHeaderSize);
    }

    uint8_t* storage_ = nullptr;
    uint8_t* arena_ = nullptr;
    uint8_t* firstPayload_ = nullptr;
};

TEST_F(BlockHeapTest, OneByteFromAnUnalignedArena) {
    void* p = heapAlloc(1, "one");
    ASSERT_NE(p, nullptr);
    auto expected = (reinterpret_cast<uintptr_t>(firstPayload_) + 48) / 256 * 256 + 256;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p), expected);
    auto list = blocks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->state, kBlockFree);
    EXPECT_EQ(list[1]->state, kBlockInUse);
    EXPECT_EQ(list[1]->size, 8);
    EXPECT_STREQ(list[1]->tag, "one");
    EXPECT_EQ(list[2]->state, kBlockFree);
    EXPECT_EQ(headerWord(p), 0x0001ABCDu);
    EXPECT_EQ(headerWord(list[2] + 1), 0x0000ABCDu);
    expectConsistent();
}

TEST_F(BlockHeapTest, PayloadsAreAlignedAndDistinct) {
    std::vector<void*> got;
    for (int size : {1, 100, 255, 256, 257, 1000, 3}) {
        void* p = heapAlloc(size, "x");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
        std::memset(p, 0xEE, size);
        got.push_back(p);
    }
    expectConsistent();
    for (size_t i = 0; i < got.size(); i += 2) heapFree(got[i]);
    expectConsistent();
    for (size_t i = 1; i < got.size(); i += 2) heapFree(got[i]);
    expectConsistent();
    auto list = blocks();
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(blockHeap.freeTotal, kArenaBytes - kBlockHeaderSize);
}

// 216 = 256 - 40: a block of that size is followed by a header whose payload is aligned,
// so blocks of 216 bytes follow one another without front parts.
TEST_F(BlockHeapTest, FreeingNeighboursInEitherOrderMerges) {
    for (bool forward : {true, false}) {
        void* x = heapAlloc(216, "x");
        void* a = heapAlloc(216, "a");
        void* b = heapAlloc(216, "b");
        void* guard = heapAlloc(216, "guard");
        ASSERT_TRUE(x && a && b && guard);
        BlockHeader* ha = headerOf(a);
        BlockHeader* hb = headerOf(b);
        ASSERT_EQ(headerOf(x)->next, ha);
        ASSERT_EQ(ha->next, hb);
        heapFree(forward ? a : b);
        heapFree(forward ? b : a);
        EXPECT_EQ(ha->state, kBlockFree);
        EXPECT_EQ(ha->size, 216 + 216 + kBlockHeaderSize);
        EXPECT_EQ(hb->state, kBlockAbsorbed);
        EXPECT_EQ(ha->next, headerOf(guard));
        EXPECT_EQ(headerOf(guard)->previous, ha);
        expectConsistent();
        heapFree(x);
        heapFree(guard);
        EXPECT_EQ(blocks().size(), 1u);
        expectConsistent();
    }
}

TEST_F(BlockHeapTest, RemainderOfExactlyTheMinimumSplitIsKept) {
    // Fill the front so the next free block starts aligned, then size a request that leaves
    // exactly 48 spare bytes of a free block.
    void* a = heapAlloc(216, "a");
    ASSERT_NE(a, nullptr);
    BlockHeader* rest = headerOf(a)->next;
    ASSERT_EQ(rest->state, kBlockFree);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(rest + 1) % 256, 0u);
    int32_t size = rest->size - 48;
    ASSERT_EQ(size % 8, 0);
    void* b = heapAlloc(size, "b");
    ASSERT_EQ(b, reinterpret_cast<void*>(rest + 1));
    EXPECT_EQ(rest->size, size + 48);
    EXPECT_EQ(rest->next, blockHeap.first);
    expectConsistent();
    // One more byte of remainder splits it.
    heapFree(b);
    void* c = heapAlloc(size - 8, "c");
    ASSERT_EQ(c, reinterpret_cast<void*>(rest + 1));
    EXPECT_EQ(rest->size, size - 8);
    EXPECT_EQ(rest->next->state, kBlockFree);
    EXPECT_EQ(rest->next->size, 56 - kBlockHeaderSize);
    expectConsistent();
}

TEST_F(BlockHeapTest, TheBlockThatClosesTheCircleDoesNotMergeWithTheFirst) {
    void* a = heapAlloc(216, "a");
    BlockHeader* rest = headerOf(a)->next;
    void* last = heapAlloc(rest->size, "last"); // takes the whole tail: it closes the circle
    ASSERT_EQ(headerOf(last)->next, blockHeap.first);
    ASSERT_EQ(blockHeap.first->state, kBlockFree); // the front part left by the alignment
    heapFree(last);
    EXPECT_EQ(headerOf(last)->state, kBlockFree);
    EXPECT_EQ(blockHeap.first->state, kBlockFree);
    EXPECT_EQ(blocks().size(), 3u);
    expectConsistent();
}

TEST_F(BlockHeapTest, ForeignPointersChangeNothing) {
    testsupport::AssertRecorder recorder;
    void* a = heapAlloc(300, "a");
    int local = 0;
    uint8_t* inside = static_cast<uint8_t*>(a) + 64; // inside a payload, no header there
    for (void* p : {static_cast<void*>(&local), static_cast<void*>(inside),
                    static_cast<void*>(arena_ + kArenaBytes + 40), static_cast<void*>(arena_)}) {
        heapFree(p);
        heapShrink(p, 0);
        EXPECT_EQ(heapPayloadSize(p), -1);
    }
    heapFree(a);
    heapFree(a); // a second free finds a free header
    EXPECT_GE(recorder.count(), 1u);
    EXPECT_EQ(blocks().size(), 1u);
    expectConsistent();
}

TEST_F(BlockHeapTest, ForeignPointerLeavesTheArenaUntouched) {
    testsupport::AssertRecorder recorder;
    void* a = heapAlloc(300, "a");
    std::memset(a, 0x11, 300);
    std::vector<uint8_t> before(arena_, arena_ + kArenaBytes);
    int32_t freeBefore = blockHeap.freeTotal;
    heapFree(static_cast<uint8_t*>(a) + 128);
    int local = 0;
    heapFree(&local);
    EXPECT_EQ(recorder.count(), 2u);
    EXPECT_EQ(blockHeap.freeTotal, freeBefore);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), arena_));
}

TEST_F(BlockHeapTest, TooLargeOrNegativeRequestsGiveNull) {
    EXPECT_EQ(heapAlloc(kArenaBytes, "big"), nullptr);
    EXPECT_EQ(heapAlloc(0x7FFFFFFF, "huge"), nullptr);
    EXPECT_EQ(heapAlloc(-1, "negative"), nullptr);
    EXPECT_EQ(blocks().size(), 1u);
    expectConsistent();
    blockHeap = BlockHeap{};
    EXPECT_EQ(heapAlloc(16, "no arena"), nullptr);
}

TEST_F(BlockHeapTest, ShrinkSplitsOffTheSpareTail) {
    void* a = heapAlloc(4056, "lump"); // 4096 - 40: b follows without a front part
    void* b = heapAlloc(64, "after");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(headerOf(a)->next, headerOf(b));
    heapShrink(a, 4056 - 128); // exactly 128 spare: kept
    EXPECT_EQ(headerOf(a)->size, 4056);
    heapShrink(a, 1001);
    EXPECT_EQ(headerOf(a)->size, 1008);
    BlockHeader* tail = headerOf(a)->next;
    EXPECT_EQ(tail->state, kBlockFree);
    EXPECT_EQ(tail->size, 4056 - 1008 - kBlockHeaderSize);
    EXPECT_EQ(tail->tag, nullptr);
    EXPECT_EQ(tail->next, headerOf(b));
    expectConsistent();
    heapFree(b); // merges with the tail before it and the free space after it
    EXPECT_EQ(headerOf(a)->next, tail);
    EXPECT_EQ(tail->next, blockHeap.first);
    expectConsistent();
    heapShrink(a, 0);
    EXPECT_EQ(headerOf(a)->size, 0);
    heapFree(a);
    EXPECT_EQ(blocks().size(), 1u);
    expectConsistent();
}

// Memory the heap takes back keeps no handle registration: a free drops those on fields inside
// the block (its first and last words included) and none of its neighbours'; a trim drops
// those in the tail it splits off, its new header's bytes included, and keeps the rest.
TEST_F(BlockHeapTest, GivenBackMemoryTakesItsHandleRegistrationsWithIt) {
    int objects[8] = {};
    PointerHandleMap& map = pointerHandleMap();
    const size_t fieldsBefore = map.fieldCount();
    auto* before = static_cast<uint8_t*>(heapAlloc(64, "before"));
    auto* block = static_cast<uint8_t*>(heapAlloc(1024, "block"));
    auto* after = static_cast<uint8_t*>(heapAlloc(64, "after"));
    ASSERT_TRUE(before && block && after);
    const int32_t size = headerOf(block)->size;
    struct Field {
        uint8_t* at;
        bool goesWithTheTrim; // the block is trimmed to 512 bytes first
        bool goesWithTheFree;
    };
    const Field fields[] = {
        {before + 60, false, false},
        {block, false, true},
        {block + 508, false, true},
        {block + 512, true, true},       // where the tail's header is written
        {block + size - 4, true, true},
        {after, false, false},
    };
    for (size_t i = 0; i < std::size(fields); ++i)
        registerField(fields[i].at, &objects[i], HandleKind::SoundSample);
    ASSERT_EQ(map.fieldCount(), fieldsBefore + std::size(fields));

    // The trim writes a header over [512, 552): each field is read with the word it held.
    std::vector<uint8_t> words(static_cast<size_t>(size));
    std::memcpy(words.data(), block, size_t(size));
    heapShrink(block, 512);
    for (size_t i = 0; i < std::size(fields); ++i) {
        uint8_t now[4];
        std::memcpy(now, fields[i].at, 4);
        if (fields[i].at >= block && fields[i].at < block + size)
            std::memcpy(fields[i].at, words.data() + (fields[i].at - block), 4);
        EXPECT_EQ(resolveHandle(fields[i].at, HandleKind::SoundSample),
                  fields[i].goesWithTheTrim ? nullptr : &objects[i]) << "after the trim, field " << i;
        std::memcpy(fields[i].at, now, 4);
    }
    heapFree(block);
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(resolveHandle(fields[i].at, HandleKind::SoundSample),
                  fields[i].goesWithTheFree ? nullptr : &objects[i]) << "after the free, field " << i;
    EXPECT_EQ(map.fieldCount(), fieldsBefore + 2);
    heapFree(before);
    heapFree(after);
    EXPECT_EQ(map.fieldCount(), fieldsBefore);
    expectConsistent();
}

// The sound layer, built above the heap, hears through its hook of every range the heap gives
// back, so that no sample stays registered in it: a trim's new header and the tail behind it,
// a free's whole payload.
TEST_F(BlockHeapTest, TheSoundLayerHearsOfEveryRangeGivenBack) {
    using Range = std::pair<const uint8_t*, size_t>;
    static std::vector<Range> heard;
    heard.clear();
    const EngineHooks kept = engineHooks;
    engineHooks.forgetSoundsIn = [](const uint8_t* begin, size_t bytes) { heard.push_back({begin, bytes}); };
    auto* block = static_cast<uint8_t*>(heapAlloc(1024, "block"));
    ASSERT_NE(block, nullptr);
    const size_t size = size_t(headerOf(block)->size);
    heapShrink(block, 512);
    heapFree(block);
    engineHooks = kept;
    const std::vector<Range> expected = {{block + 512, size_t(kBlockHeaderSize)},
                                         {block + 512 + kBlockHeaderSize, size - 512 - kBlockHeaderSize},
                                         {block, 512}};
    EXPECT_EQ(heard, expected);
    expectConsistent();
}

TEST(BlockHeapArena, TheGameArenaIsOneFreeBlock) {
    ASSERT_TRUE(createBlockHeapArena());
    EXPECT_EQ(blockHeap.first->size, kBlockHeapArenaSize - kBlockHeaderSize);
    EXPECT_EQ(blockHeap.freeTotal, 0x3FFFFD8);
    EXPECT_EQ(blockHeap.first->next, blockHeap.first);
    void* p = heapAlloc(1 << 20, "lump from gob");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
    heapFree(p);
    void* arena = blockHeap.first;
    blockHeap = BlockHeap{};
    memFree(arena);
}

} // namespace
