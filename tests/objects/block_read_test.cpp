// Reading object blocks: layout, defaults, the parameter pool and every bad block.
#include "block_fixture.h"

#include "tests/support/object_block_builder.h"
#include "tests/support/testing/assert_recorder.h"

#include <cmath>
#include <limits>

namespace {

using testsupport::ObjectBlockBuilder;
using testsupport::ObjectBlockFault;
using testsupport::ObjectBlockRecord;

using BlockReadTest = BlockTest;

// Each test record is a "Thing" at (x, 2, 3) with a heading equal to x truncated, so the tests can
// tell the objects back apart by x alone.
ObjectBlockRecord thing(float x, std::vector<std::optional<std::string>> params = {}) {
    ObjectBlockRecord r;
    r.className = "Thing";
    r.x = x;
    r.y = 2;
    r.z = 3;
    r.heading = int16_t(x);
    r.params = std::move(params);
    return r;
}

TEST_F(BlockReadTest, AnEmptyBlockAppliesTheDefaultLight) {
    // A non-default value set beforehand shows that loading an empty block overwrites the scene
    // light rather than leaving it alone.
    sceneLight.baseAmbient[0] = 9;
    std::vector<uint8_t> bytes = ObjectBlockBuilder().build();
    // A block built with no records still loads, returns a count of 0 and applies the default
    // light.
    EXPECT_EQ(loadObjectBlock(registry, keep(bytes), bytes.size()), 0);
    EXPECT_TRUE(allObjects().empty());
    EXPECT_EQ(characterLight.ambient[0], 32);
    EXPECT_EQ(characterLight.directional[2], 68);
    EXPECT_EQ(sceneLight.baseAmbient[0], 32);
    EXPECT_EQ(sceneLight.baseDirectional[1], 68);
    EXPECT_FLOAT_EQ(sceneLight.direction.y, -1.0f / std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(sceneLight.direction.z, 1.0f / std::sqrt(2.0f));
}

TEST_F(BlockReadTest, RecordsBecomeObjectsWithTheirParameters) {
    ObjectBlockRecord nameless = thing(9);
    nameless.className.reset();
    ObjectBlockRecord unknown = thing(8);
    unknown.className = "NoSuchClass";
    std::vector<uint8_t> bytes = ObjectBlockBuilder()
                                     .record(thing(1, {"callName=a", std::nullopt, "k=v"}))
                                     .record(nameless)
                                     .record(unknown)
                                     .record(thing(4))
                                     .build();
    uint8_t* block = keep(bytes);
    // The count is of records read, not objects made: four records give 4, though the nameless and
    // unknown-class records make nothing.
    EXPECT_EQ(loadObjectBlock(registry, block, bytes.size()), 4);
    // Byte 2 holds the block's flags, and loading marks the block as read there.
    EXPECT_EQ(block[2] & kBlockRead, kBlockRead);
    std::vector<GameObject*> all = allObjects();
    ASSERT_EQ(all.size(), 2u);
    // The walk order of the grids is not fixed for these two, so the record at x = 1 is picked by
    // its position.
    auto* first = static_cast<BlockThing*>(all[0]->position.x == 1 ? all[0] : all[1]);
    EXPECT_EQ(first->heading, 1);
    EXPECT_EQ(first->position.y, 2.0f);
    ASSERT_NE(first->params, nullptr);
    EXPECT_STREQ(first->params[0], "callName=a");
    // A null optional in the builder becomes a null entry inside the list, not its end.
    EXPECT_EQ(first->params[1], nullptr);  // an empty entry
    EXPECT_STREQ(first->params[2], "k=v");
    EXPECT_EQ(first->params[3], nullptr);
    EXPECT_EQ(first->restoredFrom, nullptr);  // no state in a level block
    // The sum matches the first record's three entries plus a terminator, then one terminator slot
    // for each of the other three records.
    EXPECT_EQ(objectParamPool.nextFree, 4 + 1 + 1 + 1);
    GameObject* named = nullptr;
    EXPECT_EQ(findObjectsByName("a", &named, 1), 1);
    EXPECT_EQ(named, first);
}

TEST_F(BlockReadTest, SavedStateStartsAtTheNextMultipleOfEight) {
    // With n parameters of 8 bytes each, the state's start moves and must still land on an 8-byte
    // boundary in every case.
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        destroyAllObjects();
        std::vector<std::optional<std::string>> params;
        for (int i = 0; i < n; ++i) params.push_back("p=" + std::to_string(i));
        ObjectBlockRecord r = thing(1, params);
        r.state = {0x11, 0x22, 0x33, 0x44};
        ObjectBlockBuilder builder;
        // A record of another size is put ahead so the one checked starts somewhere other than
        // right after the header.
        builder.withState().record(thing(7)).record(r);
        std::vector<uint8_t> bytes = builder.build();
        uint8_t* block = keep(bytes);
        ASSERT_EQ(loadObjectBlock(registry, block, bytes.size()), 2);
        BlockThing* made = nullptr;
        for (GameObject* o : allObjects())
            if (o->position.x == 1) made = static_cast<BlockThing*>(o);
        ASSERT_NE(made, nullptr);
        const size_t start = builder.recordStarts()[1];
        // The fixed part of a record is 24 bytes, and each parameter takes 8 more. For a record
        // starting at 36 with one parameter, 36 + 24 + 8 = 68 rounds up to 72.
        const size_t expected = (start + 24 + 8 * size_t(n) + 7) / 8 * 8;
        EXPECT_EQ(static_cast<const uint8_t*>(made->restoredFrom) - block, ptrdiff_t(expected));
        EXPECT_EQ(made->restoredValue, 0x44332211);
        // The class learns how many state bytes its record holds (four, padded to the record).
        EXPECT_GE(made->restoredSize, 4u);
        // Four state bytes plus at most seven of padding give a size from 4 to 11.
        EXPECT_LT(made->restoredSize, 12u);
    }
}

TEST_F(BlockReadTest, EveryBadBlockStopsWithOneReportAndKeepsEarlierObjects) {
    struct Case {
        ObjectBlockFault fault;
        bool keepsFirst;  // false: the header is bad and nothing is read
    };
    const Case cases[] = {
        {ObjectBlockFault::RecordLengthZero, true},
        {ObjectBlockFault::RecordLengthNegative, true},
        {ObjectBlockFault::RecordLengthPastEnd, true},
        {ObjectBlockFault::CountBeyondData, true},
        {ObjectBlockFault::StringAreaOutside, false},
        {ObjectBlockFault::NameOffsetOutside, true},
        {ObjectBlockFault::ParamOffsetOutside, true},
        {ObjectBlockFault::ListPastRecord, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        destroyAllObjects();
        // Each fault is tried in a level block and in a block with saved state, whose records are
        // laid out differently.
        for (bool state : {false, true}) {
            destroyAllObjects();
            std::vector<uint8_t> bytes = ObjectBlockBuilder()
                                             .withState(state)
                                             .record(thing(1, {"a=1"}))
                                             .record(thing(2, {"b=2"}))
                                             .record(thing(3))
                                             .fault(c.fault, 1)
                                             .build();
            // An exact-size heap copy, so ASan sees any read past the end.
            std::vector<uint8_t> exact(bytes);
            testsupport::AssertRecorder recorder;
            // The fault is placed in the second record, so a reader that stops there keeps only
            // the object at x = 1.
            loadObjectBlock(registry, exact.data(), exact.size());
            EXPECT_EQ(recorder.count(), 1u);
            std::vector<GameObject*> all = allObjects();
            // A count larger than the data is reported once, yet all three records that are
            // present are still read.
            if (c.fault == ObjectBlockFault::CountBeyondData) {
                EXPECT_EQ(all.size(), 3u);
            } else if (c.keepsFirst) {
                ASSERT_EQ(all.size(), 1u);
                EXPECT_EQ(all[0]->position.x, 1.0f);
            } else {
                EXPECT_TRUE(all.empty());
            }
            EXPECT_EQ(sceneLight.baseAmbient[0], 32);  // the light is applied all the same
            destroyAllObjects();  // objects point into the copy
        }
    }
}

// A record whose position is not a number makes no object; the records around it are sound
// and are read, in a level block and in a saved one alike.
TEST_F(BlockReadTest, APositionThatIsNotANumberLosesOnlyItsObject) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        for (float bad : {nan, inf, -inf}) {
            for (bool state : {false, true}) {
                SCOPED_TRACE(testing::Message() << "axis " << axis << " value " << bad << " state " << state);
                ObjectBlockRecord damaged = thing(2, {"b=2"});
                (axis == 0 ? damaged.x : axis == 1 ? damaged.y : damaged.z) = bad;
                damaged.state = {1, 2, 3, 4};
                std::vector<uint8_t> bytes = ObjectBlockBuilder()
                                                 .withState(state)
                                                 .record(thing(1, {"a=1"}))
                                                 .record(damaged)
                                                 .record(thing(3))
                                                 .build();
                std::vector<uint8_t> exact(bytes);
                testsupport::AssertRecorder recorder;
                // The damaged record still counts as read and its state is skipped, so the third
                // record is found and 3 is returned.
                EXPECT_EQ(loadObjectBlock(registry, exact.data(), exact.size()), 3);
                // The bad position gives exactly one report, not one per axis.
                EXPECT_EQ(recorder.count(), 1u);
                std::vector<GameObject*> all = allObjects();
                ASSERT_EQ(all.size(), 2u);
                for (GameObject* o : all) {
                    EXPECT_TRUE(o->position.x == 1.0f || o->position.x == 3.0f);
                    EXPECT_TRUE(std::isfinite(o->position.y) && std::isfinite(o->position.z));
                }
                destroyAllObjects();
            }
        }
    }
}

TEST_F(BlockReadTest, AnUnterminatedLastStringIsRefused) {
    ObjectBlockRecord last = thing(2, {"zzz=1"});
    std::vector<uint8_t> bytes = ObjectBlockBuilder()
                                     .record(thing(1))
                                     .record(last)
                                     .fault(ObjectBlockFault::UnterminatedString)
                                     .build();
    std::vector<uint8_t> exact(bytes);
    testsupport::AssertRecorder recorder;
    // Reading stops at the record whose string runs into the block's end. The first object stays,
    // and the return is 1.
    EXPECT_EQ(loadObjectBlock(registry, exact.data(), exact.size()), 1);
    EXPECT_EQ(recorder.count(), 1u);
    EXPECT_EQ(allObjects().size(), 1u);
    destroyAllObjects();
}

TEST_F(BlockReadTest, BlockStringChecksItsOffset) {
    std::vector<uint8_t> bytes = ObjectBlockBuilder().record(thing(1, {"ab=1"})).build();
    uint8_t* block = keep(bytes);
    // Cutting the final byte loses the NUL of the last string, so that string no longer ends
    // inside the block.
    loadObjectBlock(registry, block, bytes.size() - 1);  // the last NUL cut off
    // Offsets count from the start of the string area of the block last loaded, where the class
    // name comes first.
    EXPECT_STREQ(blockString(0), "Thing");
    EXPECT_EQ(blockString(-1), nullptr);
    // "Thing" and its NUL take 6 bytes, so offset 6 is "ab=1", whose end was cut off.
    EXPECT_EQ(blockString(6), nullptr);  // "ab=1" lost its end
    EXPECT_EQ(blockString(1 << 20), nullptr);
}

TEST_F(BlockReadTest, HeadersTooShortReadNothing) {
    testsupport::AssertRecorder recorder;
    uint8_t tiny[4] = {1, 0, 0, 0};
    // Both a 4-byte block and a null one are refused with -1 and one report each.
    EXPECT_EQ(loadObjectBlock(registry, tiny, sizeof tiny), -1);
    EXPECT_EQ(loadObjectBlock(registry, nullptr, 0), -1);
    EXPECT_EQ(recorder.count(), 2u);
    // The default light is applied even when the header cannot be read.
    EXPECT_EQ(sceneLight.baseDirectional[0], 68);
}

TEST_F(BlockReadTest, TheParameterPoolFillsAcrossBlocksAndRefusesTheOverflow) {
    // 255 records of three parameters take 1020 slots over three blocks.
    std::vector<std::optional<std::string>> three = {"a=1", "b=2", "c=3"};
    for (int b = 0; b < 3; ++b) {
        ObjectBlockBuilder builder;
        // 85 records per block, at three entries plus a terminator, take 340 slots, so the three
        // blocks bring nextFree to 1020.
        for (int i = 0; i < 85; ++i) builder.record(thing(float(i), three));
        std::vector<uint8_t> bytes = builder.build();
        ASSERT_EQ(loadObjectBlock(registry, keep(bytes), bytes.size()), 85);
    }
    EXPECT_EQ(objectParamPool.nextFree, 1020);
    std::vector<uint8_t> bytes = ObjectBlockBuilder()
                                     .record(thing(500, {"d=4", "e=5", "f=6", "g=7"}))  // 5
                                     .record(thing(501, {"h=8", "i=9"}))                // 3
                                     .record(thing(502, {"j=0", "k=1"}))                // 3
                                     .build();
    testsupport::AssertRecorder recorder;
    // All three records count as read, even those whose parameters did not fit.
    EXPECT_EQ(loadObjectBlock(registry, keep(bytes), bytes.size()), 3);
    EXPECT_EQ(recorder.count(), 1u);
    // nextFree moves by 3, the slots of one three-parameter record, and a single report is made
    // for the refusals.
    EXPECT_EQ(objectParamPool.nextFree, 1023);
    int made = 0;
    for (GameObject* o : allObjects()) made += o->position.x >= 500;
    EXPECT_EQ(made, 1);  // only the record that fitted
    destroyAllObjects();
    // Destroying every object gives back all the pool's slots.
    EXPECT_EQ(objectParamPool.nextFree, 0);
}

TEST_F(BlockReadTest, ObjectsAskingToBeDeletedAreGoneAfterTheRead) {
    registry.add("Doomed", [](const Vec3& p, int16_t, ObjectParams) -> GameObject* {
        GameObject* o = createPooledObject<CodeOnly>(&p);
        // The object asks for deletion while it is being made. Reading the block removes it before
        // returning, and only the x = 1 object remains.
        o->deleteLater();
        return o;
    });
    ObjectBlockRecord doomed = thing(5);
    doomed.className = "Doomed";
    std::vector<uint8_t> bytes = ObjectBlockBuilder().record(doomed).record(thing(1)).build();
    loadObjectBlock(registry, keep(bytes), bytes.size());
    EXPECT_EQ(allObjects().size(), 1u);
}

} // namespace
