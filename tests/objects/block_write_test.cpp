// Writing object blocks: the round trip, string sharing, thinning, budgets and overflows.
#include "block_fixture.h"

#include "kot/system/bytes.h"

#include <string>

namespace {

class BlockWriteTest : public BlockTest {
protected:
    BlockThing* add(float x, uint32_t flags = 0, ObjectParams params = nullptr) {
        const Vec3 at{x, 0, 0};
        auto* t = createPooledObject<BlockThing>(&at, int16_t(x), params);
        t->flags |= flags;
        t->value = int32_t(x) * 10;
        return t;
    }

    // Saves into a buffer filled with 0xAB; returns the result and keeps the bytes.
    int save(int32_t limit) {
        block.assign(size_t(limit) + 64, 0xAB);
        return saveObjectBlock(block.data(), limit);
    }

    // How often the text occurs as a whole string of the saved block's string area.
    int stringCount(const std::string& text, int size) const {
        const int32_t area = int32_t(KOT::loadU32LE(block.data() + 4));
        int count = 0;
        for (int at = area; at < size;) {
            const char* s = reinterpret_cast<const char*>(block.data() + at);
            const size_t len = strnlen(s, size_t(size - at));
            if (len == size_t(size - at)) break;  // the padding after the last string
            count += text == std::string(s, len);
            at += int(len) + 1;
        }
        return count;
    }

    bool untouched() const {
        for (uint8_t b : block)
            if (b != 0xAB) return false;
        return true;
    }

    std::vector<uint8_t> block;
};

const char* const kTorchParams[] = {"light=1", "callName=t", nullptr};
const char* const kOtherParams[] = {"callName=t", "light=2", nullptr};

TEST_F(BlockWriteTest, RoundTripSharesStringsAndRestoresState) {
    add(1, 0, kTorchParams);
    add(2, 0, kOtherParams);
    BlockThing* empty = add(3);
    empty->saveBytes = 0;
    const int size = save(4096);
    ASSERT_GT(size, 0);
    EXPECT_EQ(size % 4, 0);
    EXPECT_EQ(KOT::loadU16LE(block.data()), 3);
    EXPECT_EQ(KOT::loadU16LE(block.data() + 2), kBlockHasState);
    EXPECT_EQ(stringCount("class Thing", size), 1);
    EXPECT_EQ(stringCount("callName=t", size), 1);
    EXPECT_EQ(stringCount("light=1", size), 1);
    EXPECT_EQ(block[size_t(size)], 0xAB);  // nothing past the returned size

    // Every record is at least 24 bytes and ends on a multiple of 4.
    size_t at = kObjectBlockHeaderSize;
    for (int i = 0; i < 3; ++i) {
        const int length = int16_t(KOT::loadU16LE(block.data() + at + 4));
        EXPECT_GE(length, 24);
        EXPECT_EQ(length % 4, 0);
        at += size_t(length);
    }
    EXPECT_EQ(at, KOT::loadU32LE(block.data() + 4));

    destroyAllObjects();
    std::vector<uint8_t> copy(block.begin(), block.begin() + size);
    ASSERT_EQ(loadObjectBlock(registry, keep(copy), copy.size()), 3);
    std::vector<GameObject*> all = allObjects();
    ASSERT_EQ(all.size(), 3u);
    int restoredSum = 0;
    for (GameObject* o : all) {
        auto* t = static_cast<BlockThing*>(o);
        EXPECT_EQ(t->heading, int16_t(t->position.x));
        if (t->position.x == 3) {
            EXPECT_EQ(t->params[0], nullptr);
        } else {
            restoredSum += t->restoredValue;
            const bool torch = t->position.x == 1;
            EXPECT_STREQ(t->params[torch ? 0 : 1], torch ? "light=1" : "light=2");
        }
    }
    EXPECT_EQ(restoredSum, 10 + 20);
}

TEST_F(BlockWriteTest, ThinningLevelsDropTransientsAndKeepCorpsesAtLevelOne) {
    // Thinnable numbers 1..6: transient, corpse, transient, transient, corpse, transient.
    const uint32_t kinds[] = {Transient, Leftover, Transient, Transient, Leftover, Transient};
    for (int i = 0; i < 6; ++i) add(float(10 + i), kinds[i]);
    add(1);                  // always kept
    add(2, NotSaved);        // never written nor counted
    add(3, NotSaved | Transient);
    struct Case {
        int level;
        int count;
        int dropped;
    };
    // Level 1 keeps the corpses (2, 5) and the even ones (4, 6); level 2 keeps 3 and 6.
    for (const Case& c : {Case{0, 7, 0}, Case{1, 5, 2}, Case{2, 3, 4}}) {
        SCOPED_TRACE(c.level);
        RecordPassResult r = writeObjectRecords(true, nullptr, nullptr, c.level);
        EXPECT_EQ(r.thinnable, 6);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.dropped, c.dropped);
    }
}

TEST_F(BlockWriteTest, TooLittleSpaceThinsThenFails) {
    for (int i = 0; i < 4; ++i) add(float(10 + i), Transient);
    add(1);
    ASSERT_GT(save(1 << 16), 0);
    const int strings = int(std::strlen("class Thing")) + 1;
    auto limitAt = [&](int level) {
        const RecordPassResult r = writeObjectRecords(true, nullptr, nullptr, level);
        return (8 + r.length + strings + 3) / 4 * 4;
    };
    // Room for level 1 only (it keeps thinnables 2 and 4).
    EXPECT_GT(save(limitAt(1)), 0);
    EXPECT_EQ(KOT::loadU16LE(block.data()), 3);
    // Fitting only once all four are dropped is no fit.
    EXPECT_EQ(save(limitAt(4)), -1);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(save(8), -1);
    EXPECT_TRUE(untouched());
}

TEST_F(BlockWriteTest, ABudgetReachedEarlyNeverGivesAShorterBlock) {
    for (int i = 0; i < 5; ++i) add(float(i));
    recordBudget = 2 * 28;  // records of 28 and 32 bytes: stops after the second
    EXPECT_EQ(save(1 << 16), -1);
    EXPECT_TRUE(untouched());
    recordBudget = 5 * 32;  // room for all five: fits
    EXPECT_GT(save(1 << 16), 0);
    EXPECT_EQ(KOT::loadU16LE(block.data()), 5);
}

TEST_F(BlockWriteTest, OverflowingStringsOrRecordsGiveMinusTwo) {
    std::string longText(19990, 'x');
    longText = "k=" + longText;  // with "class Thing" over 19,999 bytes
    const char* params[] = {longText.c_str(), nullptr};
    BlockThing* t = add(1, 0, params);
    EXPECT_EQ(save(1 << 16), -2);
    EXPECT_TRUE(untouched());
    t->params = nullptr;
    t->saveBytes = 9000;  // larger than the measuring scratch
    EXPECT_EQ(save(1 << 16), -2);
    EXPECT_TRUE(untouched());
    t->flags |= NotSaved;
    recordBudget = 0;
    add(2)->saveBytes = 600;  // overshoots a zero budget by more than 256
    EXPECT_EQ(save(1 << 16), -2);
}

TEST_F(BlockWriteTest, InternOutsideAWriteGivesMinusOne) {
    EXPECT_EQ(internSaveString("x"), -1);
    EXPECT_EQ(internSaveString(nullptr), -1);
}

TEST_F(BlockWriteTest, ACodeOnlyClassIsWrittenButNotMadeAgain) {
    const Vec3 at{5, 0, 0};
    createPooledObject<CodeOnly>(&at);
    add(1);
    const int size = save(4096);
    ASSERT_GT(size, 0);
    EXPECT_EQ(stringCount("class CodeOnly", size), 1);
    destroyAllObjects();
    std::vector<uint8_t> copy(block.begin(), block.begin() + size);
    EXPECT_EQ(loadObjectBlock(registry, keep(copy), copy.size()), 2);
    EXPECT_EQ(allObjects().size(), 1u);
}

} // namespace
