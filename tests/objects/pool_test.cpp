// Object pools and the GameObject base.
#include "object_fixture.h"

#include "tests/support/testing/assert_recorder.h"

#include <climits>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include <cstdint>
#include <limits>

namespace {

// Takes every free block of the pool.
std::vector<void*> drainPool(int pool) {
    // Pops blocks off the intrusive free list: the first pointer-sized bytes of a free block hold
    // the next free block, so copying them into freeHead advances the head. The blocks are kept
    // out of the pool, so later requests see it as empty.
    std::vector<void*> blocks;
    while (objectPools[pool].freeHead) {
        void* b = objectPools[pool].freeHead;
        std::memcpy(&objectPools[pool].freeHead, b, sizeof(void*));
        blocks.push_back(b);
    }
    return blocks;
}

// A pool's blocks end where the next table entry's base begins, so the upper bound is the next
// entry's base; entry 3 has no blocks and serves only as pool 2's end.
bool inPool(const void* block, int pool) {
    const uint8_t* p = static_cast<const uint8_t*>(block);
    return p >= objectPools[pool].base && p < objectPools[pool + 1].base;
}

using ObjectPoolTest = ObjectTest;

TEST_F(ObjectPoolTest, ArenaIsCarvedInTableOrder) {
    // Each pool spans block size times block count, carved back to back from pool 0: 512 bytes ×
    // 512 blocks, then 1536 × 384, then 2048 × 32.
    EXPECT_EQ(objectPools[1].base - objectPools[0].base, 512 * 512);
    EXPECT_EQ(objectPools[2].base - objectPools[1].base, 1536 * 384);
    EXPECT_EQ(objectPools[3].base - objectPools[2].base, 2048 * 32);
    EXPECT_EQ(objectPools[3].blockCount, 0);
    EXPECT_EQ(freeBlockCount(0), 512);
    EXPECT_EQ(freeBlockCount(1), 384);
    EXPECT_EQ(freeBlockCount(2), 32);
    // Every block starts on a cache line: the object's grid and draw fields share one.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(reinterpret_cast<uintptr_t>(objectPools[p].base) % 64, 0u) << p;
    // Free lists run in address order.
    void* first = allocPooledObject(100);
    // Two pool-0 allocations come out exactly one 512-byte block apart, ascending.
    void* second = allocPooledObject(100);
    EXPECT_EQ(static_cast<uint8_t*>(second) - static_cast<uint8_t*>(first), 512);
}

TEST_F(ObjectPoolTest, RequestsSpillIntoLargerPoolsAndFailWhenAllAreFull) {
    // 512 fits pool 0 exactly; 513 is one byte too large and goes to the 1536-byte pool; 2048
    // needs the largest pool, and 2049 fits none, so it gives null.
    EXPECT_TRUE(inPool(allocPooledObject(512), 0));
    EXPECT_TRUE(inPool(allocPooledObject(513), 1));
    EXPECT_TRUE(inPool(allocPooledObject(2048), 2));
    EXPECT_EQ(allocPooledObject(2049), nullptr);

    // With pool 1 drained, a 513-byte request skips it and is served from pool 2.
    drainPool(1);
    EXPECT_TRUE(inPool(allocPooledObject(513), 2));
    // Even a 16-byte request falls through two empty pools to pool 2.
    drainPool(0);
    EXPECT_TRUE(inPool(allocPooledObject(16), 2));
    // Once every pool that could hold the request is empty, allocation returns null.
    drainPool(2);
    EXPECT_EQ(allocPooledObject(513), nullptr);
    EXPECT_EQ(allocPooledObject(1), nullptr);
}

TEST_F(ObjectPoolTest, FreedBlockLinksTheFreeListAndComesBackZeroed) {
    uint8_t* a = static_cast<uint8_t*>(allocPooledObject(512));
    uint8_t* b = static_cast<uint8_t*>(allocPooledObject(512));
    void* nextBefore = objectPools[0].freeHead;
    // Fill the block with a nonzero pattern, so the later check can tell that allocation clears
    // it.
    std::memset(a, 0xAB, 512);
    freePooledObject(a);
    // Freeing pushes onto the head: the block becomes freeHead, and its first word stores the
    // previous head, here the block after b.
    EXPECT_EQ(objectPools[0].freeHead, a);
    void* link;
    std::memcpy(&link, a, sizeof link);
    EXPECT_EQ(link, nextBefore);
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the rest of a freed block is poisoned: a stale use is reported.
    EXPECT_TRUE(__asan_address_is_poisoned(a + 8));
    EXPECT_TRUE(__asan_address_is_poisoned(a + 511));
    // The link word itself stays readable because the free list is walked through it.
    EXPECT_FALSE(__asan_address_is_poisoned(a));
#else
    EXPECT_EQ(a[8], 0xAB); // the rest of a freed block is not cleared
#endif
    freePooledObject(b);
    std::memcpy(&link, b, sizeof link);
    // b now links to a, so the list runs b, then a: the last block freed is the first reused.
    EXPECT_EQ(link, a);

    // The 10-byte request still takes a whole pool-0 block, the most recently freed one.
    EXPECT_EQ(allocPooledObject(10), b);
    uint8_t* again = static_cast<uint8_t*>(allocPooledObject(10));
    ASSERT_EQ(again, a);
    // Allocation clears all 512 bytes, including the link word and the pattern written before the
    // free.
    for (int i = 0; i < 512; ++i) ASSERT_EQ(again[i], 0) << i;
}

TEST_F(ObjectPoolTest, FreeingOutsideTheArenaIsReportedAndIgnored) {
    // The recorder counts assertion reports, so both bad frees can be observed without stopping
    // the test.
    testsupport::AssertRecorder recorder;
    int local = 0;
    // An address outside every pool is reported and not put on any list.
    freePooledObject(&local);
    uint8_t* a = static_cast<uint8_t*>(allocPooledObject(10));
    // A pointer inside a block but not at its start is also rejected.
    freePooledObject(a + 8);
    EXPECT_EQ(recorder.count(), 2u);
    // Neither bad free added a block: pool 0 still has exactly one block out, a.
    EXPECT_EQ(freeBlockCount(0), 511);
}

TEST_F(ObjectPoolTest, ConstructionSetsDefaultsAndDeletionReturnsTheBlock) {
    static const char* params[] = {"wait=7", nullptr};
    LoggedObject* o = make(v3(10, 20, 30), "a", params);
    ASSERT_NE(o, nullptr);
    // Construction defaults: radius 24 and height 72, with draw sizes one unit larger at 25 and
    // 73.
    EXPECT_EQ(o->radius, 24.0f);
    EXPECT_EQ(o->height, 72.0f);
    EXPECT_EQ(o->drawRadius, 25);
    EXPECT_EQ(o->drawHeight, 73);
    EXPECT_EQ(o->flags, 0u);
    EXPECT_EQ(o->position.z, 30.0f);
    // The parameter array is stored by pointer, so it has to outlive the object; that is why the
    // test uses a static array.
    EXPECT_EQ(o->params, params);
    EXPECT_EQ(o->schedule, nullptr);
    ASSERT_NE(o->gridLink, nullptr);
    EXPECT_EQ(listObjects(actorGrid[gridCellOf(o->position)]), std::vector<GameObject*>{o});
    EXPECT_EQ(freeBlockCount(0), 511);
    // Deletion runs the class destructor (logged), returns the block to pool 0, removes the grid
    // membership and gives every link node back.
    delete o;
    EXPECT_EQ(freeBlockCount(0), 512);
    EXPECT_EQ(log, std::vector<std::string>{"delete a"});
    EXPECT_EQ(actorGrid[gridCellOf(v3(10, 20))], nullptr);
    EXPECT_EQ(freeLinkNodeCount(), kLinkNodeCount);
}

TEST_F(ObjectPoolTest, GetIntParamReadsTheFirstExactKey) {
    // Only a whole key before '=' matches. "waiting" is not "wait", a bare "wait" without '=' is
    // skipped, and of the two "wait=" entries the first (12) wins.
    static const char* params[] = {"waiting=5", "wait", "wait=12", "wait=99", "neg=-40",
                            "big=99999999999", "small=-99999999999", "pad=  8x", nullptr};
    LoggedObject* o = make(v3(0, 0), "p", params);
    struct Case {
        const char* key;
        int value;
    } cases[] = {
        {"wait", 12},  {"waiting", 5}, {"neg", -40},      {"big", INT_MAX},
        {"small", INT_MIN}, {"pad", 8}, {"absent", 0}, {"wai", 0},
    };
    // Out-of-range numbers clamp to INT_MAX or INT_MIN. Leading spaces are skipped, and parsing
    // stops at the first non-digit, so "  8x" gives 8. A missing key, or a prefix of one such as
    // "wai", gives 0.
    for (const Case& c : cases) EXPECT_EQ(o->getIntParam(c.key), c.value) << c.key;
    // An object made without parameters also answers 0.
    LoggedObject* bare = make(v3(0, 0), "q");
    EXPECT_EQ(bare->getIntParam("wait"), 0);
}

TEST_F(ObjectPoolTest, EveryCallNameIsRegisteredAndRemovedWithTheObject) {
    // Both exact callName entries register the same object, while "callNameX" is a different key
    // and registers nothing.
    static const char* params[] = {"callName=gate", "callNameX=no", "callName=door", nullptr};
    LoggedObject* o = make(v3(0, 0), "a", params);
    GameObject* found[4];
    EXPECT_EQ(findObjectsByName("gate", found, 4), 1);
    EXPECT_EQ(found[0], o);
    EXPECT_EQ(findObjectsByName("door", found, 4), 1);
    EXPECT_EQ(findObjectsByName("no", found, 4), 0);
    // The key is the object's own parameter text.
    EXPECT_EQ(nameKeys[nameHash("gate")], params[0] + 9);
    // Deleting the object removes every name it registered.
    delete o;
    EXPECT_EQ(findObjectsByName("gate", found, 4), 0);
    EXPECT_EQ(findObjectsByName("door", found, 4), 0);
}

// A class whose own constructor gives up after the base part was built.
class AbandonedObject : public GameObject {
public:
    // Throws after the base constructor has linked the object into the grid and scheduleEveryFrame
    // has put it on the always list, so the test can check that both are undone.
    explicit AbandonedObject(ObjectParams params) : GameObject(&kAt, nullptr, params) {
        scheduleEveryFrame(this);
        throw 1;
    }
    // Static, so its address can be passed to the base constructor, which takes a position
    // pointer.
    static constexpr Vec3 kAt = {100, 100, 0};
};

TEST_F(ObjectPoolTest, AnAbandonedConstructorHandsTheBlockBack) {
    static const char* params[] = {"callName=ghost", nullptr};
    bool thrown = false;
    try {
        // The exception propagates out of createPooledObject, and the checks below show the
        // object's state was unwound first.
        createPooledObject<AbandonedObject>(params);
    } catch (int) {
        thrown = true;
    }
    ASSERT_TRUE(thrown);
    // Nothing is left after the throw: not the block, the grid cell, the always list, the name or
    // any link node.
    EXPECT_EQ(freeBlockCount(0), 512);
    EXPECT_EQ(actorGrid[gridCellOf(AbandonedObject::kAt)], nullptr);
    EXPECT_EQ(alwaysList, nullptr);
    GameObject* found[2];
    EXPECT_EQ(findObjectsByName("ghost", found, 2), 0);
    EXPECT_EQ(freeLinkNodeCount(), kLinkNodeCount);
}

} // namespace
