// The message box of play (pause, the 90 frames, the accept that closes it without reaching
// the hero, a second message), its drawing with long and glyph-filled texts, the per-player
// messages, and the yes/no dialog by mouse, keys and pads.
#include "tests/frontend/hud_fixture.h"

#include "audio/sound_effects.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/message_box.h"
#include "frontend/virtual_controls.h"
#include "game/play_tasks.h"
#include "objects/object_tasks.h"
#include "input/pad_state.h"
#include "render/tex_image.h"

#include <gtest/gtest.h>

namespace {

using frontendtest::HudTest;

// The game's own starting choice, taken before any test changes it.
const int32_t startingLastMouseChoice = yesNoLastMouseChoice;

// Counts update calls, so a test can tell whether the object runner ran or stood still.
class CountingObject : public GameObject {
public:
    explicit CountingObject(const Vec3& p) : GameObject(&p, nullptr, nullptr) {}
    void update() override { ++updates; }
    int updates = 0;
};

class MessageBoxTest : public HudTest {
protected:
    // The last mouse choice goes back to the value read at start-up. The continue text's %c
    // becomes the accept glyph, which the drawing test expects as "[Enter]".
    void SetUp() override {
        HudTest::SetUp();
        hudMessageBox = HudMessage{};
        playerMessageBox[0] = playerMessageBox[1] = PlayerMessage{};
        yesNoState[0] = yesNoState[1] = YesNoState{};
        yesNoLastMouseChoice = startingLastMouseChoice;
        inputLockFrames = 0;
        loadTexts({{"MemcardContinue", u"Press %c to continue"}, {"yes", u"Yes"}, {"no", u"No"}});
    }
    // One frame of the task with these pressed words on pads 0 and 1.
    void task(uint32_t pad0 = 0, uint32_t pad1 = 0) {
        // The pressed words are written directly, so each call is one frame with exactly these
        // presses. A new draw frame leaves only this frame's nodes in the buckets.
        padStates[0].pressed = pad0;
        padStates[1].pressed = pad1;
        newDrawFrame();
        helpMessageTask();
    }
};

// While the box shows, every pause flag is set and the counting object does not update. Its effect
// is marked to keep playing through the pause, and menu flash 0 starts at 2.0.
TEST_F(MessageBoxTest, AMessagePausesObjectsAndParticlesUntilAcceptedAfter90Frames) {
    auto* thing = createPooledObject<CountingObject>(Vec3{0, 0, 0});
    scheduleEveryFrame(thing);
    runObjects();
    EXPECT_EQ(thing->updates, 1);
    showHudMessage(u"Careful", u"A trap ahead.");
    EXPECT_EQ(effectsPlaying("butn_message.anm"), 1);
    for (const EffectSlot& slot : effectSlots)
        if (slot.stack.count) {
            EXPECT_TRUE(slot.keepsPlayingWhilePaused);
        }
    EXPECT_EQ(menuFlash(0), 2.0f);
    task();
    EXPECT_EQ(menuPaused, 1);
    EXPECT_EQ(gamePausedFlag, 1);
    EXPECT_EQ(frontEndBusy, 1) << "particles stand still";
    EXPECT_EQ(isGamePaused(), 1);
    runObjects();
    EXPECT_EQ(thing->updates, 1) << "objects stand while the box shows";
    // The loop starts at 2 because the task() above was frame 1. Until kMessageCloseFrames, a 0x8
    // press is left in the pad word and the box stays open.
    for (int frame = 2; frame < kMessageCloseFrames; ++frame) {
        task(0x8);
        ASSERT_TRUE(hudMessageBox.showing) << frame;
        EXPECT_EQ(padStates[0].pressed, 0x8u) << "the box does not take the press yet";
    }
    // The accepted close clears the press, starts a 60-frame input lock and a close timer of 60,
    // and lifts every pause, so objects update again.
    task(0x1008);
    EXPECT_FALSE(hudMessageBox.showing);
    EXPECT_EQ(padStates[0].pressed, 0u) << "the closing accept does not reach the hero";
    EXPECT_EQ(inputLockFrames, 60);
    EXPECT_EQ(hudMessageBox.closeTimer, 60);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_EQ(gamePausedFlag, 0);
    EXPECT_EQ(frontEndBusy, 0);
    runObjects();
    EXPECT_EQ(thing->updates, 2);
}

// The second message restarts the count: 89 frames with a press still show it, and the 90th closes
// it. Because a screen is open, the close leaves menuPaused at 1.
TEST_F(MessageBoxTest, ASecondMessageRestartsTheWaitAndAnOpenScreenKeepsThePause) {
    showHudMessage(u"One", u"First");
    for (int i = 0; i < 60; ++i) task();
    showHudMessage(u"Two", u"Second");
    for (int i = 0; i < 89; ++i) task(0x8);
    EXPECT_TRUE(hudMessageBox.showing);
    EXPECT_EQ(std::u16string(hudMessageBox.title), u"Two");
    screenOpen = 1;
    task(0x8);
    EXPECT_FALSE(hudMessageBox.showing);
    EXPECT_EQ(menuPaused, 1) << "the level-up or inventory screen keeps the game paused";
}

TEST_F(MessageBoxTest, TheBoxDrawsTitleBodyPromptFrameAndShadeInPlace) {
    showHudMessage(u"Title", u"Body text");
    menuFlash(0) = 1.0f;
    for (int i = 0; i < 80; ++i) task();
    // Close timer 10: the prompt's alpha 128 - 100.
    const std::vector<std::u16string> texts = bucketTexts(6);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], u"Title");
    EXPECT_EQ(texts[1], u"Body text");
    EXPECT_EQ(texts[2], u"Press [Enter] to continue") << "the accept glyph names the menu's key";
    std::vector<const DrawNode*> nodes = bucketNodes(6);
    uint32_t promptColour = 0;
    int bodyY = 0, promptY = 0, text = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->type != kNodeText16) continue;
        // `text` follows the text nodes in the order bucketTexts returned them.
        if (texts[size_t(text)] == u"Body text") {
            bodyY = nodes[i]->y;
            EXPECT_EQ(nodes[i]->x, 126);
        }
        if (texts[size_t(text)].rfind(u"Press", 0) == 0) {
            promptY = nodes[i]->y;
            // The prompt's colour is taken from the node just before its text node.
            promptColour = nodes[i - 1]->colour;
        }
        ++text;
    }
    // The body sits at (126, 130) and the one-line prompt at y 159.
    EXPECT_EQ(bodyY, 130);
    EXPECT_EQ(promptY, 21 + 138) << "one body line";
    EXPECT_EQ(promptColour, 0x1C464646u);
    // The dark rectangle under it and the frame's corner tile.
    bool shade = false;
    // The shade spans (124,102)-(540,199) in colour 0x3F000000. The corner tile sits 3 pixels up
    // and left of (116, 94).
    for (const DrawNode* n : nodes)
        if (n->type == kNodeFilledRect && n->x0 == 124 && n->y0 == 102 && n->x1 == 540 && n->y1 == 21 + 178)
            shade = n->colour == 0x3F000000u;
    EXPECT_TRUE(shade);
    const auto corner = nodesOf(6, "inventry.lmp", "tiletopleft.tex");
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0]->x, 116 - 3);
    EXPECT_EQ(corner[0]->y, 94 - 3);
}

// The 700-glyph title is cut to kMessageTitleUnits - 1 units. The body of 120 "word " (600 units)
// is kept whole and wraps into more than four texts. The last show, with an empty title and a
// glyph body, only has to run through a frame.
TEST_F(MessageBoxTest, LongAndGlyphFilledTextsAreCutAndDrawnWithoutOverrun) {
    std::u16string body;
    for (int i = 0; i < 120; ++i) body += u"word ";
    std::u16string glyphs(700, u'\u007E');
    showHudMessage(glyphs.c_str(), body.c_str());
    EXPECT_EQ(std::u16string(hudMessageBox.title).size(), size_t(kMessageTitleUnits - 1));
    EXPECT_EQ(std::u16string(hudMessageBox.body).size(), size_t(600));
    task();
    const std::vector<std::u16string> texts = bucketTexts(6);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_GT(texts.size(), 4u) << "the body wraps into lines";
    showHudMessage(u"", glyphs.c_str());
    task();
}

// Pad 0's accept leaves player 1's box and pad 0's word alone, and the body is drawn at x 356. Pad
// 1's 0x8 then closes the box, clears pad 1's word and locks input for 60 frames.
TEST_F(MessageBoxTest, EachPlayersMessageClosesWithItsOwnPad) {
    showPlayerMessage(1, u"Sold", u"The sword is yours.");
    task(0x1008, 0);
    EXPECT_TRUE(playerMessageBox[1].showing) << "the first pad does not close the second's";
    EXPECT_EQ(padStates[0].pressed, 0x1008u);
    const std::vector<std::u16string> texts = bucketTexts(6);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], u"Sold");
    int text = 0;
    for (const DrawNode* n : bucketNodes(6))
        if (n->type == kNodeText16 && texts[size_t(text++)] == u"The sword is yours.") {
            EXPECT_EQ(n->x, 480 - 124);
        }
    task(0, 0x8);
    EXPECT_FALSE(playerMessageBox[1].showing);
    EXPECT_EQ(padStates[1].pressed, 0u);
    EXPECT_EQ(inputLockFrames, 60);
}

// gameFrame builds the pad words first, and the extra bits are ORed in after. The answers seen in
// these tests are 0 (none), 1 (no) and 2 (yes). Selection 0 is no.
class YesNoTest : public MessageBoxTest {
protected:
    int32_t dialogFrame(uint32_t pad0 = 0) {
        gameFrame();
        padStates[0].pressed |= pad0;
        newDrawFrame();
        return runYesNoDialog(u"Quit?", 0, -1, 0);
    }
};

// 0x40 moves the selection to yes and 0x8 answers 2. Three frames of delay then return 0 despite
// the press. On the fourth frame, no is selected again, so the answer is 1. The buttons sit at x
// 215 and 337, y 232.
TEST_F(YesNoTest, APadAnswerIgnoresTheNextThreeFramesAndNoIsPreselectedAgain) {
    mouseKeyboardActive = 0; // a pad player: the mouse plays no part
    EXPECT_EQ(dialogFrame(), 0);
    EXPECT_EQ(yesNoState[0].selection, 0) << "no is preselected";
    EXPECT_EQ(dialogFrame(0x40), 0);
    EXPECT_EQ(yesNoState[0].selection, 1);
    EXPECT_EQ(dialogFrame(0x8), 2);
    EXPECT_EQ(yesNoState[0].inputDelay, 3);
    EXPECT_EQ(menuFlash(0), 2.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dialogFrame(0x8), 0) << "a held button answers nothing";
    EXPECT_EQ(dialogFrame(0x8), 1);
    // The buttons and their zones.
    const auto buttons = nodesOf(7, "hud.lmp", "button.tex");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->x, 215);
    EXPECT_EQ(buttons[1]->x, 337);
    EXPECT_EQ(buttons[0]->y, 21 + 211);
}

// With keys, Enter answers no at once. Four idle frames let the delay run out before the click at
// (225, 242) inside yes answers 2.
TEST_F(YesNoTest, WithKeysAndMouseNoIsPreselectedSoEnterDoesNotLeave) {
    setMenuPaused(1); // the pause menu asks "Leave the game for the main menu?"
    EXPECT_EQ(dialogFrame(), 0);
    EXPECT_EQ(yesNoState[0].selection, 0) << "no is preselected";
    key(SDL_SCANCODE_RETURN, true);
    EXPECT_EQ(dialogFrame(), 1) << "Enter at once answers no";
    key(SDL_SCANCODE_RETURN, false);
    // Yes by a click; the next question preselects no again.
    for (int i = 0; i < 4; ++i) dialogFrame();
    moveMouse(215 + 10, 232 + 10);
    click(true);
    EXPECT_EQ(dialogFrame(), 2);
    click(false);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialogFrame(), 0);
    EXPECT_EQ(yesNoState[0].selection, 0) << "no is preselected again";
    key(SDL_SCANCODE_RETURN, true);
    EXPECT_EQ(dialogFrame(), 1);
}

// Hovering no records mouse choice 1. The left key then highlights yes, but the click still
// answers 1 and empties the touch zones. Hovering yes afterwards plays one browse effect, and the
// click answers 2.
TEST_F(YesNoTest, AClickOnNoAnswersNoThoughTheKeysHighlightedYes) {
    setMenuPaused(1); // the pause menu asks
    dialogFrame();
    moveMouse(337 + 10, 232 + 10); // onto "no"
    dialogFrame();
    EXPECT_EQ(yesNoLastMouseChoice, 1);
    key(SDL_SCANCODE_LEFT, true); // c_left highlights yes
    EXPECT_EQ(dialogFrame(), 0);
    EXPECT_EQ(yesNoState[0].selection, 1);
    key(SDL_SCANCODE_LEFT, false);
    dialogFrame();
    click(true); // the pad build turns it into accept
    EXPECT_EQ(dialogFrame(), 1);
    EXPECT_EQ(virtualControlsInstance()->zones.count, 0) << "the answer empties the zones";
    click(false);
    // A click on yes answers yes.
    for (int i = 0; i < 4; ++i) dialogFrame();
    // Clearing the effects leaves only the one started by the change of choice to be counted.
    endAllEffects();
    moveMouse(215 + 10, 232 + 10);
    dialogFrame();
    EXPECT_EQ(effectsPlaying("game_butn_browse.anm"), 1) << "the change of choice";
    click(true);
    EXPECT_EQ(dialogFrame(), 2);
}

} // namespace
