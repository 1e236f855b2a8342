#include "port/mem/aligned.h"
#include "port/runtime/aligned_exports.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's answer whether a block is one of its live blocks.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#elif defined(__SANITIZE_THREAD__)
// ThreadSanitizer's size of a live block (0 once freed; its ownership test only says whether
// the address lies in its heap).
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#else
#include <malloc.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

uint64_t wordBefore(const void* block, size_t back) {
    uint64_t word;
    std::memcpy(&word, static_cast<const unsigned char*>(block) - back, sizeof word);
    return word;
}

// Whether the system allocator still holds `block`, asked after the block's free. Under a
// sanitizer its allocator answers for that one block (a freed block waits in the freeing
// thread's own cache, so no other thread takes it meanwhile); a process-wide byte count would
// also move with whatever another thread allocates. Without one, the bytes in use must be back
// to what they were before the block was taken.
bool stillHeld(const void* block, size_t bytesBefore) {
#if defined(__SANITIZE_ADDRESS__)
    (void)bytesBefore;
    return __sanitizer_get_ownership(block) != 0;
#elif defined(__SANITIZE_THREAD__)
    (void)bytesBefore;
    return __sanitizer_get_allocated_size(block) != 0;
#else
    (void)block;
    return mallinfo2().uordblks != bytesBefore;
#endif
}

size_t bytesInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 0;
#else
    return mallinfo2().uordblks;
#endif
}

TEST(AlignedExports, BlocksAreAlignedAndTaggedWhileTheyLive) {
    struct Case {
        size_t size, alignment, expected;
    };
    const Case cases[] = {{100, 64, 64}, {100, 0, 8}, {1, 1, 1},      {7, 3, 3},
                          {33, 4, 4},    {0, 16, 16}, {5000, 4096, 4096}, {24, 48, 48}};
    for (const Case& c : cases) {
        auto* block = static_cast<unsigned char*>(_aligned_malloc(c.size, c.alignment));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.expected, 0u) << c.alignment;
        EXPECT_EQ(wordBefore(block, 16), KOT::Mem::kAlignedTag) << c.alignment;
        const uint64_t system = wordBefore(block, 8);
        EXPECT_LT(system, reinterpret_cast<uintptr_t>(block) - 8) << c.alignment;
        std::memset(block, 0xCD, c.size); // the whole size is usable
        _aligned_free(block);
    }
}

TEST(AlignedExports, PlainSystemBlocksAndNullAreFreedCleanly) {
    _aligned_free(nullptr); // nothing to give back, and nothing read
    // Too small to have a word 16 bytes in front of it that belongs to the block.
    size_t before = bytesInUse();
    void* plain = std::malloc(4);
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(stillHeld(plain, before));
    _aligned_free(plain);
    EXPECT_FALSE(stillHeld(plain, before)) << "the plain block went back to the system";
    before = bytesInUse();
    void* zero = std::malloc(0);
    _aligned_free(zero);
    EXPECT_FALSE(stillHeld(zero, before));
}

TEST(AlignedExports, ReallocIsRefusedAndLeavesTheBlockAlone) {
    auto* block = static_cast<unsigned char*>(_aligned_malloc(32, 16));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x11, 32);
    EXPECT_EQ(_aligned_realloc(block, 64, 16), nullptr);
    EXPECT_EQ(_aligned_realloc(nullptr, 64, 16), nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0x11);
    EXPECT_EQ(wordBefore(block, 16), KOT::Mem::kAlignedTag);
    _aligned_free(block);
}

TEST(AlignedExports, WrappingOrImpossibleRequestsGiveNull) {
    const size_t max = std::numeric_limits<size_t>::max();
    EXPECT_EQ(_aligned_malloc(max - 20, 8), nullptr);  // size + alignment + 16 wraps
    EXPECT_EQ(_aligned_malloc(max - 16, 0), nullptr);  // the default alignment counts too
    EXPECT_EQ(_aligned_malloc(16, max - 8), nullptr);
    EXPECT_EQ(_aligned_malloc(max / 4, 64), nullptr); // no wrap, but no system block either
}

TEST(AlignedExports, ThreadsAllocateAndFreeTogether) {
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad] {
            const size_t alignment = size_t(8) << (t % 4);
            std::vector<void*> mine;
            for (int i = 0; i < 2000; ++i) {
                void* p = _aligned_malloc(16 + i % 64, alignment);
                if (!p || reinterpret_cast<uintptr_t>(p) % alignment != 0 ||
                    wordBefore(p, 16) != KOT::Mem::kAlignedTag)
                    bad.fetch_add(1);
                mine.push_back(p);
                if (i % 3 == 0) {
                    _aligned_free(mine.back());
                    mine.pop_back();
                }
            }
            // Every block this thread still holds is its own and still tagged.
            for (void* p : mine)
                if (p && wordBefore(p, 16) != KOT::Mem::kAlignedTag) bad.fetch_add(1);
            for (void* p : mine) _aligned_free(p);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0) << "blocks null, misaligned or untagged while they lived";
}

} // namespace
