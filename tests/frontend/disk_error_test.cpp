// The disk error screen: one frame's items (the message wrapped in its window frame), and a
// quit while it shows ends the process with status 1, so that a failed read is never reported
// as success; the main thread's wait ends it the same way.
#include "frontend/disk_error_screen.h"
#include "engine/lumps/lump_manager.h"
#include "port/running_flag.h"
#include "render/draw_list.h"
#include "tests/frontend/front_end_fixture.h"

#include <gtest/gtest.h>

namespace {

using frontendtest::FrontEndTest;

TEST(DiskErrorScreenDeathTest, AQuitEndsTheProcessWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            runningFlag = 0;
            runDiskErrorScreen();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            runningFlag = 0;
            waitAfterDiscError();
        },
        ::testing::ExitedWithCode(1), "");
}

class DiskErrorScreenTest : public FrontEndTest {};

TEST_F(DiskErrorScreenTest, AFrameShowsTheMessageInItsWindowFrame) {
    loadTexts({{"diskErrorMessage", u"The data could not be read. Check the installation folder."}});
    queueDiskErrorScreen();
    const std::vector<std::u16string> texts = bucketTexts(7);
    ASSERT_FALSE(texts.empty());
    std::u16string all;
    for (const std::u16string& line : texts) all += line;
    EXPECT_EQ(all, u"The data could not be read. Check the installation folder.");
    const std::vector<const DrawNode*> nodes = bucketNodes(7);
    const DrawNode* begin = nodes.empty() ? nullptr : nodes.back();
    for (const DrawNode* n : nodes)
        if (n->type == kNodeTextBegin) begin = n;
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->colour, 0x801E6464u);
    int lines = 0, firstY = 0;
    for (const DrawNode* n : nodes)
        if (n->type == kNodeText16 && lines++ == 0) firstY = n->y;
    EXPECT_EQ(firstY, 200);
    bool corner = false;
    const uint8_t* tile = requireLumpEntry("inventry.lmp", "tiletopleft.tex");
    for (const DrawNode* n : nodes)
        if (n->texture == tile && n->x == 82 - 3 && n->y == 192 - 3) corner = n->colour == 0x80808080u;
    EXPECT_TRUE(corner) << "the frame at (82, 192)";
}

} // namespace
