// A conversation drawn by the started renderer on a 640 x 480 window with the sample
// installation's fonts and read back: the spoken line whole inside its window; each visible
// choice at x 75 on its own rows, the selected one in its colour (green above red) and the
// others in theirs (red above green).
#include "creatures/creature.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "play/live_options.h"
#include "gfx/device.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "script/conversation.h"
#include "story/conversation.h"
#include "tests/render/started_renderer.h"
#include "tests/support/dialog_item_builder.h"
#include "tests/support/fake_stream_channels.h"
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/uni_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using rendertest::FramePixels;

class ConversationPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(16 << 20, 7300);
        testsupport::LumpBuilder fonts;
        testsupport::addLetteredSampleFonts(fonts);
        install->writeLump("font.lmp", fonts);
        texts = testsupport::UniBuilder().add("hello", "Hello").add("one", "WWWWWW").add("two", "WWWWWW").build();
        insertTexts(texts.data(), int32_t(texts.size()));
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        initObjectPools();
        initLinkPool();
        initObjectManager();
        std::snprintf(currentLevelName, sizeof currentLevelName, "convlevel");
        showDialog = 0;
        menuAcceptMask = 0x1008;
        padStates[0] = PadState{};
    }
    void TearDown() override {
        if (activeConversation) endConversation();
        resetConversation();
        destroyAllObjects();
        resetDrawList();
        removeTexts(texts.data(), int32_t(texts.size()));
        freeLumpsDownTo(kLumpLevelPermanent);
        rendererWindow.close();
        install.reset();
        currentLevelName[0] = 0;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
    testsupport::FakeStreamChannels streams;
    std::vector<uint8_t> texts, item;
};

TEST_F(ConversationPixels, ChoicesAt75OnTheirRowsTheSelectedOneInItsColour) {
    item = testsupport::buildDialogItem({{"", "", "hello", {{"one", "", "", -1}, {"two", "", "", -1}}}});
    startConversation(nullptr, "");
    startDialogItem(item.data(), item.size(), 0, "Speaker");
    ASSERT_NE(activeConversation, nullptr);
    for (int i = 0; i < 3 && !conversation.choicesDrawn; ++i) {
        resetDrawList();
        dialogDemon();
    }
    ASSERT_TRUE(conversation.choicesDrawn);
    ASSERT_EQ(conversation.visibleCount, 2);
    ASSERT_EQ(conversation.selected, 0);

    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);

    // Each choice's band: its line of 18 rows and the letters' outline below, x from 60 to 220.
    FramePixels f;
    for (int c = 0; c < 2; ++c)
        for (int y = conversation.visibleY[c] - 2; y < conversation.visibleY[c] + 22; ++y)
            for (int x = 60; x < 220; ++x) f.points.push_back({x, y});
    rendertest::readBack(f);
    const size_t band = f.points.size() / 2;
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        int lit = 0, leftmost = 1000, greenAbove = 0, redAbove = 0;
        for (size_t i = band * size_t(c); i < band * size_t(c + 1); ++i) {
            const auto& p = f.rgba[i];
            if (p[0] + p[1] + p[2] < 24) continue;
            ++lit;
            leftmost = std::min(leftmost, f.points[i][0]);
            (p[1] > p[0] ? greenAbove : redAbove)++;
        }
        EXPECT_GT(lit, 20) << "the choice's glyphs";
        EXPECT_GE(leftmost, 75);
        EXPECT_LE(leftmost, 80) << "the text starts at x 75";
        if (c == 0)
            EXPECT_GT(greenAbove, redAbove) << "the selected colour 0x426b53";
        else
            EXPECT_GT(redAbove, greenAbove) << "the others' colour 0x2e3a3f";
    }
}

// Lit pixels (any channel sum of 24 or more) in rows y0..y1 (the end excluded), x from 0 to 640.
int litPixels(int y0, int y1) {
    FramePixels f;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 640; ++x) f.points.push_back({x, y});
    rendertest::readBack(f);
    int lit = 0;
    for (const auto& p : f.rgba) lit += p[0] + p[1] + p[2] >= 24 ? 1 : 0;
    return lit;
}

// With "Show dialogue" on, the node's line is drawn at y 289 in a window clipped to rows 295 to
// 397: all of its pixels show there, as many as the same text drawn unclipped elsewhere.
TEST_F(ConversationPixels, TheSpokenLineIsWholeInsideItsWindow) {
    showDialog = 1;
    item = testsupport::buildDialogItem({{"", "", "hello", {{"one", "", "", -1}}}});
    startConversation(nullptr, "");
    startDialogItem(item.data(), item.size(), 0, "");
    ASSERT_NE(activeConversation, nullptr);
    resetDrawList();
    dialogDemon();
    ASSERT_EQ(conversation.scroll, 0);

    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);
    const int window = litPixels(295, 397);

    // The same text, unclipped, 189 rows higher.
    const uint8_t* font = requireLumpEntry(kDialogFontLump, kDialogFontEntry);
    ASSERT_NE(font, nullptr);
    resetDrawList();
    queueTextBegin(font, kDialogBucket, 1, 0x8049616au);
    selectTextFont(font);
    drawWrappedText16(35, 100, conversation.text, 580, 0, 480, 18, 0x8049616au);
    queueTextEnd();
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);
    const int whole = litPixels(60, 160);

    ASSERT_GT(whole, 100) << "the line's letters";
    EXPECT_EQ(window, whole) << "pixels of the spoken line cut by its window";
}

} // namespace
