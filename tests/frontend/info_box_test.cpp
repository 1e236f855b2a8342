// The info band and the boss meter: the band's fade and text, the meter's grey flash on lost
// health, its fade, kept maximum and a reset while fading; the writers through the script
// commands, the '%' action and the hero rules' hooks.
#include "tests/frontend/hud_fixture.h"

#include "engine/text_table.h"
#include "play/boss_meter.h"
#include "frontend/front_end_flags.h"
#include "input/pad_state.h"
#include "frontend/message_box.h"
#include "player/player_hooks.h"
#include "script/action_string.h"
#include "tests/script/script_fixture.h"

#include <gtest/gtest.h>

namespace {

using frontendtest::HudTest;
using frontendtest::u16;

// Fixture whose helpers read the boss meter back from the draw list, so each test checks what was
// drawn rather than internal fields alone.
class InfoBoxTest : public HudTest {
protected:
    // The boss meter's bar this frame: x0, x1, colour; x0 = -1 when none.
    std::array<int64_t, 3> meterBar() {
        // The meter's bar is taken to be the first filled rectangle in bucket 5, which is the
        // bucket where the meter's name text is also checked.
        for (const DrawNode* n : bucketNodes(5))
            if (n->type == kNodeFilledRect) return {n->x0, n->x1, n->colour};
        // The -1 sentinel lets the fade test loop until no bar appears.
        return {-1, -1, 0};
    }
    // One full frame: the draw list is cleared first, so the returned bar can only come from this
    // call to drawInfoBox.
    std::array<int64_t, 3> frame() {
        newDrawFrame();
        drawInfoBox();
        return meterBar();
    }
};

TEST_F(InfoBoxTest, TheInfoBandFadesInShowsItsTextAndFadesOut) {
    // With this window the band's rectangle runs from -107 to 747, a span of 854 units, matching
    // the window width.
    setWindowSize(854, 480);
    // A 40-frame timer; the loop runs 42 frames so that it also covers the frames after expiry.
    setInfoText(u"Found a key", 40);
    std::vector<int> alphas;
    for (int i = 0; i < 42; ++i) {
        newDrawFrame();
        drawInfoBox();
        alphas.push_back(infoAlpha);
        if (i == 0) {
            EXPECT_EQ(bucketTexts(6), std::vector<std::u16string>{u"Found a key"});
            std::vector<const DrawNode*> rects;
            for (const DrawNode* n : bucketNodes(6))
                if (n->type == kNodeFilledRect) rects.push_back(n);
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_EQ((std::array<int, 4>{rects[0]->x0, rects[0]->y0, rects[0]->x1, rects[0]->y1}),
                      (std::array<int, 4>{-107, 75, 747, 98}));
            // Black, with the frame-0 alpha of 4 halved to 2 in the top byte.
            EXPECT_EQ(rects[0]->colour, 0x02000000u) << "alpha 4 / 2";
            const DrawNode* text = nullptr;
            for (const DrawNode* n : bucketNodes(6))
                if (n->type == kNodeText16) text = n;
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->y, 72);
        }
    }
    // Timer 40..32 rises by 4 from 0; below 32 the alpha is timer x 4.
    EXPECT_EQ(alphas[0], 4);
    // Alpha is read before the timer falls. At frame 7 the timer is 33, still in the rising range,
    // so the alpha is 8 × 4 = 32. At frame 9 the timer is 31, so the alpha is 31 × 4.
    EXPECT_EQ(alphas[7], 32);
    EXPECT_EQ(alphas[9], 31 * 4);
    // At frame 39 the timer is 1, so the alpha is 1 × 4.
    EXPECT_EQ(alphas[39], 4);
    // Forty frames take the timer from 40 to 0, and the two extra frames leave it at 0.
    EXPECT_EQ(infoTimer, 0);
    newDrawFrame();
    drawInfoBox();
    // At timer 0 no text is drawn.
    EXPECT_TRUE(bucketTexts(6).empty());
    // While a level settles the timer stands.
    setInfoText(u"x", 10);
    // A non-zero settleFrames freezes the timer; only the timer is checked, so no draw frame is
    // started.
    settleFrames = 5;
    drawInfoBox();
    EXPECT_EQ(infoTimer, 10);
}

TEST_F(InfoBoxTest, LongTextsAreCutToTheBand) {
    const std::u16string text(600, u'a');
    setInfoText(text.c_str(), 5);
    // 600 units are cut to leave room for the terminator.
    EXPECT_EQ(std::u16string(infoText).size(), size_t(kInfoTextUnits - 1));
    // A null text empties the buffer instead of failing.
    setInfoText(nullptr, 5);
    EXPECT_EQ(infoText[0], 0);
}

TEST_F(InfoBoxTest, TheBossMeterFlashesGreyInTheFramesItLostHealthAndKeepsItsMaximum) {
    setBossMeter("Karne", 0);
    loadTexts({{"Karne", u"Karne the Lich"}});
    // Health drops at indices 2, 4 and 7, and rises at index 5 (80 to 85).
    const int16_t healths[] = {100, 100, 90, 90, 80, 85, 85, 50};
    std::vector<std::array<int64_t, 3>> bars;
    for (int16_t h : healths) {
        bossMeterHealth = h;
        bars.push_back(frame());
    }
    // y = bossmeter_pos_y 380 - 14 = 366: the name's line from 394 (its letters on the bar), the
    // frame from 395, the bar from 400 to 415.
    EXPECT_EQ(bars[0], (std::array<int64_t, 3>{218, 421, 0x4E181850}));
    const int64_t red = 0x4E181850, grey = 0x4E808080;
    // Grey only in frames whose health fell from the previous frame. Index 3 repeats 90, so it is
    // red, and the heal at index 5 is red too.
    const int64_t colours[] = {red, red, grey, red, grey, red, red, grey};
    for (size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(bars[i][2], colours[i]) << i;
    EXPECT_EQ(bars[2][1], 218 + 182);
    // After the heal the width is still measured against the kept maximum of 100, not against 85.
    EXPECT_EQ(bars[5][1], 218 + 172) << "the maximum stays 100 after the heal";
    EXPECT_EQ(bars[7][1], 218 + 101);
    EXPECT_EQ(bucketTexts(5), std::vector<std::u16string>{u"Karne the Lich"});
    for (const DrawNode* n : bucketNodes(5)) {
        if (n->type != kNodeText16) continue;
        EXPECT_EQ(n->y, 394) << "the name at the meter's y + 28";
    }
    // The meter's frame texture sits 9 units left of the bar's 218.
    const auto frameNodes = nodesOf(6, "hud.lmp", "bossmeter.tex");
    ASSERT_EQ(frameNodes.size(), 1u);
    EXPECT_EQ(frameNodes[0]->x, 209);
    EXPECT_EQ(frameNodes[0]->y, 395);
}

TEST_F(InfoBoxTest, TheBossMeterFadesIn20FramesAfterTheBossDies) {
    setBossMeter("OrbUndead", 0);
    bossMeterHealth = 300;
    frame();
    bossMeterHealth = 0;
    int shown = 0;
    while (frame()[0] != -1 && shown < 100) ++shown;
    EXPECT_EQ(shown, 20);
    EXPECT_FALSE(bossMeter.shownLastFrame);
    // A new fight: the meter comes back.
    bossMeterHealth = 10;
    EXPECT_EQ(frame()[2], 0x4E181850);
}

TEST_F(InfoBoxTest, AResetWhileTheMeterFadesDrawsAnEmptyBar) {
    setBossMeter("Zuvarev", 0);
    bossMeterHealth = 50;
    frame();
    bossMeterHealth = 0;
    for (int i = 0; i < 5; ++i) frame();
    // Reset during the fade: with health and maximum both 0 the bar is empty, and the frame must
    // not divide by the zero maximum.
    resetBossMeter();
    const auto bar = frame();
    EXPECT_EQ(bar[0], 218);
    EXPECT_EQ(bar[1], 218) << "health and maximum 0: an empty bar, no division";
    EXPECT_EQ(bossMeter.maximum, 0);
}

TEST_F(InfoBoxTest, OnSnowpeakOnlyTheBandAndTheMeterShowAndScreensHideTheMeter) {
    // On this level hudTask draws no red bar, while the band and the meter still show.
    std::snprintf(currentLevelName, sizeof currentLevelName, "snowpeak");
    bossMeterHealth = 40;
    setInfoText(u"Cold", 60);
    newDrawFrame();
    hudTask();
    drawInfoBox();
    EXPECT_TRUE(nodesOf(7, "hud.lmp", "bar_red00.tex").empty());
    EXPECT_EQ(bucketTexts(6), std::vector<std::u16string>{u"Cold"});
    EXPECT_EQ(nodesOf(6, "hud.lmp", "bossmeter.tex").size(), 1u);
    // The unary + turns each captureless lambda into a function pointer, so the initializer list
    // has one type. Each flag is cleared before the next one is set, so each hides the meter
    // alone.
    for (auto set : {+[] { screenOpen = 1; }, +[] { cutSceneUiActive = 1; }, +[] { scriptOwnsCamera = 1; }}) {
        set();
        newDrawFrame();
        drawInfoBox();
        EXPECT_TRUE(nodesOf(6, "hud.lmp", "bossmeter.tex").empty());
        screenOpen = 0;
        cutSceneUiActive = 0;
        scriptOwnsCamera = 0;
    }
}

TEST_F(InfoBoxTest, ANameThatFillsItsBufferIsReadNoFurther) {
    // The name buffer is filled with no terminator.
    std::memset(bossMeterName, 'A', sizeof bossMeterName); // no terminator
    bossMeterHealth = 10;
    frame();
    const std::vector<std::u16string> texts = bucketTexts(5);
    ASSERT_EQ(texts.size(), 1u);
    // The drawn text holds a run of 15 'A's.
    EXPECT_NE(texts[0].find(u"AAAAAAAAAAAAAAA"), std::u16string::npos) << "looked up as a 15-character key";
    // No unterminated name is left behind.
    clearBossMeter();
}

TEST_F(InfoBoxTest, ScriptCommandsAndTheHeroRulesHooksReachTheBandAndTheMessageBox) {
    loadTexts({{"rewardInfo", u"%d gold found"}, {"HelpfulHint", u"Hint"}, {"Tut2", u"Press the pad"},
               {"Tut2-D", u"Press the keys"}, {"Tut4", u"Jump"}, {"Shield", u"A shield"}});
    hudMessageBox = HudMessage{};
    // Each procedure pushes its two arguments, then 8 (the argument bytes), and STACK 12 drops the
    // three pushed cells.
    BoundScript s(R"(
        native setInfo
        native addHelpMessage
        string key "rewardInfo"
        string title "HelpfulHint"
        string body "Tut2"
        public info
        PROC
        PUSH.C 42
        PUSH.C key
        PUSH.C 8
        SYSREQ.C setInfo
        STACK 12
        RETN
        public help
        PROC
        PUSH.C body
        PUSH.C title
        PUSH.C 8
        SYSREQ.C addHelpMessage
        STACK 12
        RETN
    )");
    // setInfo fills the format's %d with 42 and uses a 180-frame timer.
    runActionNow("info");
    EXPECT_EQ(std::u16string(infoText), u"42 gold found");
    EXPECT_EQ(infoTimer, 180);
    runActionNow("help");
    EXPECT_TRUE(hudMessageBox.showing);
    EXPECT_EQ(std::u16string(hudMessageBox.title), u"Hint");
    EXPECT_EQ(std::u16string(hudMessageBox.body), u"Press the pad") << "the command swaps no key";
    // The '%' action swaps the tutorial keys while the mouse is usable.
    runActionNow("%HelpfulHint,Tut2");
    EXPECT_EQ(std::u16string(hudMessageBox.body), u"Press the keys");
    // With the mouse off, the plain key is used again.
    mouseKeyboardActive = 0;
    runActionNow("%HelpfulHint,Tut2");
    EXPECT_EQ(std::u16string(hudMessageBox.body), u"Press the pad");
    // The hero rules' hooks.
    showInfoBox("Shield", 90);
    EXPECT_EQ(std::u16string(infoText), u"A shield");
    EXPECT_EQ(infoTimer, 90);
    // Opening a player's message box also sets that player's menu flash to 2.0.
    openPlayerMessageBox(1, "HelpfulHint", "Tut4");
    EXPECT_TRUE(playerMessageBox[1].showing);
    EXPECT_EQ(std::u16string(playerMessageBox[1].body), u"Jump");
    EXPECT_EQ(menuFlash(1), 2.0f);
    playerMessageBox[1] = PlayerMessage{};
    hudIndicatorTimers[1][3] = 50;
    // Clears the given player's HUD indicator timers.
    clearHudPulseCounters(1);
    EXPECT_EQ(hudIndicatorTimers[1][3], 0);
    mouseKeyboardActive = 1;
    EXPECT_TRUE(keyboardMouseActive());
}

} // namespace
