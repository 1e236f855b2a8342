// Texture lists loaded at set-up from the level texture file in a temporary installation.
#include "play/play_state.h"
#include "tests/support/level_texture_builder.h"
#include "tests/support/testing/temp_install.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"
#include "world/world_lists.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

namespace {

// SetUp names the level "listlevel", so world set-up reads res/listlevel.tex, the path each test
// writes its file to; TearDown releases the world only when a test built one, then clears the name
// again.
class WorldListsTest : public ::testing::Test {
protected:
    void SetUp() override { std::strcpy(currentLevelName, "listlevel"); }
    void TearDown() override {
        if (!bytes.empty()) releaseWorld(bytes.data());
        currentLevelName[0] = '\0';
    }
    // Builds a world whose list slots are numbered from 5 in the order given, keeps an unfixed
    // copy in stored for later byte comparison, then fixes the world up before set-up reads the
    // level file.
    void setUp(const std::vector<WorldListSlot>& slots) {
        WorldBuilder b;
        b.textureLists(5, slots);
        bytes = b.build().bytes;
        stored = bytes;
        fixUpWorld(bytes.data(), int32_t(bytes.size()));
        ASSERT_TRUE(setUpWorld(bytes.data()));
    }
    TempInstall install;
    std::vector<uint8_t> bytes, stored;
};

TEST_F(WorldListsTest, PresentListsAreLoadedAndOthersStayAbsent) {
    LevelTextureBuilder file;
    const int32_t first = file.addList({patternImage(100, 30), patternImage(16, 16, 5)});
    const int32_t second = file.addList({patternImage(32, 32, 9)});
    std::vector<uint8_t> bytesOfFile = file.build();
    install.writeInstall("res/listlevel.tex", bytesOfFile);
    const int32_t past = int32_t(bytesOfFile.size()) - 10; // a list head that does not fit
    // Slots 5 to 9 in order: the first list, the second list marked absent, the second list
    // present, an offset too near the file's end, and offset 0.
    setUp({{first, 1}, {second, 0}, {second, 1}, {past, 1}, {0, 1}});
    const uint8_t* a = worldTextureList(bytes.data(), 5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(world::i32(a), 2);
    EXPECT_EQ(world::i16(a + 4), 100); // the first record's width, copied
    EXPECT_EQ(world::i16(a + 4 + 56 + 2), 16);
    EXPECT_EQ(worldTextureList(bytes.data(), 6), nullptr); // present flag 0
    ASSERT_NE(worldTextureList(bytes.data(), 7), nullptr);
    EXPECT_EQ(worldTextureList(bytes.data(), 8), nullptr); // past the file
    EXPECT_EQ(worldTextureList(bytes.data(), 9), nullptr); // offset 0
    EXPECT_EQ(worldTextureList(bytes.data(), 4), nullptr);
    EXPECT_EQ(worldTextureList(bytes.data(), 10), nullptr);
    // The slot with present flag 0 is left as stored.
    const size_t table = size_t(world::listTable(bytes.data()) - bytes.data());
    EXPECT_EQ(std::memcmp(bytes.data() + table + 8, stored.data() + table + 8, 8), 0);
}

TEST_F(WorldListsTest, ARecordCountBeyondTheFileLeavesTheListAbsent) {
    LevelTextureBuilder file;
    const int32_t at = file.addList({patternImage(16, 16)});
    std::vector<uint8_t> bytesOfFile = file.build();
    // With 255 records claimed, the records would run far past the file's end, so the whole list
    // is refused.
    bytesOfFile[size_t(at)] = 0xFF; // 255 records
    install.writeInstall("res/listlevel.tex", bytesOfFile);
    setUp({{at, 1}});
    EXPECT_EQ(worldTextureList(bytes.data(), 5), nullptr);
}

TEST_F(WorldListsTest, AMissingFileLeavesEveryListAbsent) {
    // No level file is written in this test, so set-up finds none and both slots stay absent
    // whatever their offsets.
    setUp({{16, 1}, {16, 1}});
    EXPECT_EQ(worldTextureList(bytes.data(), 5), nullptr);
    EXPECT_EQ(worldTextureList(bytes.data(), 6), nullptr);
}

} // namespace
