// The use prompt's drawing as the game installs it for the heroes: the text centred over a
// dark band as wide as the window, once a presented frame per player, faded by its alpha.
#include "tests/frontend/front_end_fixture.h"

#include "game/pad_hooks.h"
#include "play/play_state.h"
#include "player/hero_world.h"
#include "render/draw_list.h"

#include <gtest/gtest.h>

namespace {

using frontendtest::FrontEndTest;

class UsePromptTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        previous = setHeroWorldHooks(HeroWorldHooks{});
        installHeroWorldHooks();
    }
    void TearDown() override {
        setHeroWorldHooks(previous);
        FrontEndTest::TearDown();
    }
    HeroWorldHooks previous{};
};

TEST_F(UsePromptTest, TheSecondPlayersPromptLiesOverAWindowWideBandOncePerFrame) {
    setWindowSize(854, 480);
    newDrawFrame();
    ASSERT_NE(heroWorld().drawPrompt, nullptr);
    heroWorld().drawPrompt(1, u"Open the gate", 96);
    heroWorld().drawPrompt(1, u"Open the gate", 96); // the same frame: drawn once
    const std::vector<std::u16string> texts = bucketTexts(7);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], u"Open the gate");
    const DrawNode* begin = nullptr;
    const DrawNode* band = nullptr;
    for (const DrawNode* n : bucketNodes(7)) {
        if (n->type == kNodeTextBegin) begin = n;
        if (n->type == kNodeFilledRect) band = n;
    }
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->colour, 0x60464646u);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->x0, -107);
    EXPECT_EQ(band->x1, 747);
    EXPECT_EQ(band->y0, 430);
    EXPECT_EQ(band->y1, 456);
    EXPECT_EQ(band->colour, 0x30000000u);
    // The next frame draws it again; the first player's lies 30 higher.
    newDrawFrame();
    heroWorld().drawPrompt(0, u"Talk", 128);
    heroWorld().drawPrompt(1, u"Open the gate", 96);
    EXPECT_EQ(bucketTexts(7).size(), 2u);
}

} // namespace
