// The keyboard and controller screens: key swaps within a group, the keys that cannot be
// bound, the defaults rows, the sliding selection, a button without a label point, and in play
// the "config.lmp" block (a file above the old fixed block, a failed allocation, a mask no
// glyph row holds).
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "save/config_file.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/key_prompts.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "render/draw_list.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/files.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/sample_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace frontendtest {
namespace {

// Pad words that press() ORs into padStates; kBack holds two bits (0x2000 and 0x0002), so one
// press sets both.
constexpr uint32_t kAccept = 0x8, kBack = 0x2002, kDown = 0x200;
// Codes as stored in configRecord.keyBindings: kKeyA is the A key's code, kKeyZ is the code
// ActMoveLeft receives in the swap test, and the mouse codes are checked against the middle button
// and an upward wheel step.
constexpr int kKeyA = 0, kKeyZ = 6, kKeyMiddleMouse = 130, kKeyWheelUpCode = 131;

class ControllerConfigTest : public FrontEndTest {
protected:
    // The screens run as on the main menu: frontEndActive is 1, a null configBlockAllocator leaves
    // the normal allocation in use, and keyListShowsActions 1 lists the game actions; tests set it
    // to 0 for the menu keys.
    void SetUp() override {
        FrontEndTest::SetUp();
        testsupport::LumpBuilder frontEnd;
        testsupport::addFrontEndMenuTextures(frontEnd);
        install->writeLump("frontend.lmp", frontEnd);
        loadSampleTexts();
        resetControllerConfig();
        configBlockAllocator = nullptr;
        frontEndActive = 1;
        keyListShowsActions = 1;
    }
    // Every flag SetUp or a test changes is a process global, so each is put back here or the next
    // test would start with it.
    void TearDown() override {
        resetControllerConfig();
        configBlockAllocator = nullptr;
        frontEndActive = 0;
        keyListShowsActions = 0;
        forceKeyPrompts = forcePadPrompts = 0;
        FrontEndTest::TearDown();
    }

    // One frame of the keyboard screen as the main menu runs it.
    bool keyFrame(const std::function<void()>& input = {}) {
        // The input runs before gameFrame so whatever it injects is present when the frame reads
        // input.
        if (input) input();
        newDrawFrame();
        gameFrame();
        // Copied before the screen runs, so a wait opened by keyListAccept is only seen at the
        // start of the following frame; bindWith spends one empty frame on this.
        awaitingKeyAtFrameStart = awaitingKey;
        // Zeroed after gameFrame and before the screen, so pad bits written by `input` do not
        // reach runKeyConfigScreen through padStates.
        for (PadState& p : padStates) p.held = p.pressed = p.repeat = 0;
        // The return is true when back leaves the screen and false while it stays, as the back
        // test checks.
        return runKeyConfigScreen();
    }
    // Pad words are written after the clear here, just before runPadConfigScreen, so a press is
    // seen on exactly this frame; the in-play tests loop this until the config pictures appear.
    void padFrame(const std::function<void()>& pads = {}) {
        newDrawFrame();
        gameFrame();
        for (PadState& p : padStates) p.held = p.pressed = p.repeat = 0;
        if (pads) pads();
        runPadConfigScreen();
        pollDisc(0);
    }
    // All three words get the bits, so the screen sees a fresh press whichever word it reads.
    static std::function<void()> press(int pad, uint32_t bits) {
        return [=] {
            padStates[pad].pressed |= bits;
            padStates[pad].repeat |= bits;
            padStates[pad].held |= bits;
        };
    }
    // Binds the key of an SDL event to row `row` of the list shown.
    void bindWith(int row, const std::function<void()>& down, const std::function<void()>& up) {
        keyListAccept(row);
        ASSERT_EQ(awaitingKey, 1);
        keyFrame(); // the wait stands at the start of the next frame
        keyFrame(down);
        keyFrame(up);
    }
    std::function<void()> keyPress(SDL_Scancode code) {
        return [this, code] { key(code, true); };
    }
    std::function<void()> keyRelease(SDL_Scancode code) {
        return [this, code] { key(code, false); };
    }

    struct PlacedText {
        int32_t x, y;
        std::u16string text;
    };
    // Pairs kNodeText16 nodes with bucketTexts in order, so both lists must follow the same
    // drawing order; nodes beyond the last text are dropped.
    static std::vector<PlacedText> placedTexts(int bucket) {
        std::vector<PlacedText> out;
        const std::vector<std::u16string> texts = bucketTexts(bucket);
        size_t i = 0;
        for (const DrawNode* n : bucketNodes(bucket))
            if (n->type == kNodeText16 && n->text16 && i < texts.size()) out.push_back({n->x, n->y, texts[i++]});
        return out;
    }
};

// A starts on ActMoveLeft, so binding A to ActJump swaps: ActJump takes A and ActMoveLeft takes
// the jump's former key kKeyZ.
TEST_F(ControllerConfigTest, AKeySwapsWithinItsGroupAndMayBeBothAMenuAndAGameKey) {
    startControllerConfig(0);
    ASSERT_EQ(configRecord.keyBindings[ActMoveLeft], kKeyA);
    bindWith(ActJump, keyPress(SDL_SCANCODE_A), keyRelease(SDL_SCANCODE_A));
    EXPECT_EQ(configRecord.keyBindings[ActJump], kKeyA);
    EXPECT_EQ(configRecord.keyBindings[ActMoveLeft], kKeyZ); // the jump's old key
    EXPECT_EQ(keyBindingsChanged, 1);

    // Row 0 is now the first menu-key row, whose binding lives in another group, so A stays on
    // ActJump too.
    keyListShowsActions = 0;
    bindWith(0, keyPress(SDL_SCANCODE_A), keyRelease(SDL_SCANCODE_A)); // "c_up"
    EXPECT_EQ(configRecord.keyBindings[kActionMenuUp], kKeyA);
    EXPECT_EQ(configRecord.keyBindings[ActJump], kKeyA); // the game keys are another group
}

TEST_F(ControllerConfigTest, TheLeftAndRightMouseButtonsCannotBeBoundTheMiddleAndWheelCan) {
    startControllerConfig(0);
    keyListAccept(ActHealth);
    // The empty frame lets the wait stand at the start of the next frame, as in bindWith.
    keyFrame();
    for (uint8_t button : {uint8_t(SDL_BUTTON_LEFT), uint8_t(SDL_BUTTON_RIGHT)}) {
        keyFrame([&] { pushMouseButton(button, true); });
        keyFrame([&] { pushMouseButton(button, false); });
        // After both the down and the up event of a left or right button the row is still waiting.
        EXPECT_EQ(awaitingKey, 1) << int(button);
    }
    // The middle button binds on its down event, in the same frame.
    keyFrame([&] { pushMouseButton(SDL_BUTTON_MIDDLE, true); });
    EXPECT_EQ(awaitingKey, 0);
    EXPECT_EQ(configRecord.keyBindings[ActHealth], kKeyMiddleMouse);
    keyFrame([&] { pushMouseButton(SDL_BUTTON_MIDDLE, false); });

    keyListAccept(ActMana);
    keyFrame();
    // A wheel step has no release, so a single frame binds it.
    keyFrame([&] { pushWheel(0, 1); });
    EXPECT_EQ(configRecord.keyBindings[ActMana], kKeyWheelUpCode);
}

TEST_F(ControllerConfigTest, AttackCannotBeChosenAndTheSecondMagicRowEditsMagic) {
    // Row 0 of the game keys is disabled, so row 6 ("c_magic2") is the one whose binding is
    // checked against ActMagic.
    EXPECT_EQ(gameKeysList[0].type, kMenuTwoColumnDisabled);
    EXPECT_STREQ(gameKeysList[6].key, "c_magic2");
    startControllerConfig(0);
    bindWith(6, keyPress(SDL_SCANCODE_Q), keyRelease(SDL_SCANCODE_Q));
    EXPECT_EQ(configRecord.keyBindings[ActMagic], 12); // "Q"
}

TEST_F(ControllerConfigTest, TheMenuKeysDefaultsRestoreOnlyTheSix) {
    // Every binding is set to 40 + i, so any entry a defaults row restores shows up as changed.
    for (int i = 0; i < kKeyBindingCount; ++i) configRecord.keyBindings[i] = 40 + i;
    keyListShowsActions = 0;
    startControllerConfig(0);
    EXPECT_TRUE(keyListAccept(6));
    const int32_t menuDefaults[6] = {126, 125, 123, 124, 36, 53};
    // Entries 20 to 25 are the six menu keys; they return to these defaults while entries 0 to 19
    // keep 40 + i.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(configRecord.keyBindings[20 + i], menuDefaults[i]);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(configRecord.keyBindings[i], 40 + i);
    EXPECT_FALSE(keyListAccept(7)); // "menu_back" acts through back
    keyListShowsActions = 1;
    // Row 20 of the action list is its defaults row; only ActJump is checked against
    // kDefaultKeyBindings.
    EXPECT_TRUE(keyListAccept(20));
    EXPECT_EQ(configRecord.keyBindings[ActJump], kDefaultKeyBindings[ActJump]);
}

TEST_F(ControllerConfigTest, BackLeavesTheKeyboardScreenButNotWhileBindingTheBackKey) {
    startControllerConfig(0);
    keyListShowsActions = 0;
    keyListAccept(5); // "c_back"
    keyFrame();
    // The key that binds arrives with the back button (the bound back key merges into it).
    EXPECT_FALSE(keyFrame([&] {
        key(SDL_SCANCODE_E, true);
        padStates[0].pressed = kBack;
    }));
    keyFrame(keyRelease(SDL_SCANCODE_E));
    // The frame that bound E also carried back, yet the screen stays open; only a back press with
    // no binding pending closes it.
    EXPECT_EQ(controllerScreenOpen, 1);
    newDrawFrame();
    gameFrame();
    padStates[0].pressed = kBack;
    EXPECT_TRUE(runKeyConfigScreen());
    EXPECT_EQ(controllerScreenOpen, 0); // on the main menu it closes at once
}

TEST_F(ControllerConfigTest, ARowStepTakesFiveFramesAndPressesDuringTheSlideAreIgnored) {
    startControllerConfig(0);
    // The first down press moves targetRow to 1 at once, while bindingRow follows during the
    // slide.
    padFrame(press(0, kDown));
    EXPECT_EQ(targetRow, 1);
    int frames = 1;
    // frames starts at 1 for the press above, so 5 means bindingRow arrives on the fifth frame;
    // the downs on pad 1 meanwhile leave targetRow at 1.
    for (; frames < 10 && bindingRow != 1; ++frames) padFrame(press(1, kDown));
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(targetRow, 1);
    EXPECT_EQ(rowSlide, 0.0f);
}

TEST_F(ControllerConfigTest, AButtonWithoutALabelLeavesTheDroppedGlyphAtItsPoint) {
    forcePadPrompts = 1;
    startControllerConfig(0);
    padFrame(press(0, kAccept));
    ASSERT_EQ(awaitingKey, 1);
    // The first down after accept binds to padButtonMaps[0][0] and ends the wait.
    padFrame(press(0, 0x8000)); // the left thumb button: no label point
    EXPECT_EQ(awaitingKey, 0);
    EXPECT_EQ(configRecord.padButtonMaps[0][0], 0x8000);
    padFrame();
    bool dropped = false;
    int rowTexts = 0;
    // Bucket 6 must hold the glyph text at y 214 and exactly two texts on row y 100.
    for (const PlacedText& t : placedTexts(6)) {
        if (t.text == std::u16string(1, char16_t(0x7E)) && t.y == 214) dropped = true;
        if (t.y == 100) ++rowTexts;
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(rowTexts, 2); // the new button's glyph and the action's name
}

class ControllerConfigInPlayTest : public ControllerConfigTest {
protected:
    // With frontEndActive 0 the screen runs as in play; the tests check that forcePadPrompts, set
    // to 1 here, is back at 0 after leaving.
    void SetUp() override {
        ControllerConfigTest::SetUp();
        frontEndActive = 0;
        forcePadPrompts = 1;
    }
};

TEST_F(ControllerConfigInPlayTest, ALargeConfigLumpLoadsAndLeavingFreesItAfterFourCalls) {
    testsupport::LumpBuilder config;
    testsupport::addConfigPictures(config, 120000);
    install->writeLump("config.lmp", config);
    // The file must exceed 900000 bytes so the load goes past the old fixed block.
    ASSERT_GT(std::filesystem::file_size(install->install() / "res" / "config.lmp"), 900000u);
    startControllerConfig(0);
    EXPECT_EQ(worldDrawSuspended, 1);
    bool shown = false;
    for (int i = 0; i < 50 && !shown; ++i) {
        padFrame();
        // Any textured node in bucket 6 that is not text counts as a loaded picture being drawn.
        for (const DrawNode* n : bucketNodes(6)) shown = shown || (n->type != kNodeText16 && n->texture);
    }
    EXPECT_TRUE(shown);
    padFrame(press(0, kBack));
    EXPECT_EQ(controllerScreenOpen, 1); // closing in play takes four calls
    for (int i = 0; i < 4; ++i) padFrame();
    EXPECT_EQ(controllerScreenOpen, 0);
    EXPECT_EQ(worldDrawSuspended, 0);
    // Leaving restores world drawing and clears forcePadPrompts.
    EXPECT_EQ(forcePadPrompts, 0);
}

TEST_F(ControllerConfigInPlayTest, AFailedAllocationLeavesTheScreenWithTheWorldDrawn) {
    testsupport::LumpBuilder config;
    testsupport::addConfigPictures(config);
    install->writeLump("config.lmp", config);
    // Every request fails, so the first frame finds no block and the screen closes with the world
    // drawing restored.
    configBlockAllocator = [](int32_t) -> void* { return nullptr; };
    startControllerConfig(0);
    padFrame();
    EXPECT_EQ(controllerScreenOpen, 0);
    EXPECT_EQ(worldDrawSuspended, 0);
    EXPECT_EQ(forcePadPrompts, 0);
}

TEST_F(ControllerConfigInPlayTest, AMaskInNoGlyphRowDrawsNoGlyph) {
    testsupport::LumpBuilder config;
    testsupport::addConfigPictures(config);
    install->writeLump("config.lmp", config);
    // Mask 3 is a value the test expects no glyph row to hold, so row y 100 should show only the
    // action's name.
    configRecord.padButtonMaps[0][0] = 3;
    startControllerConfig(0);
    bool drawn = false;
    for (int i = 0; i < 50 && !drawn; ++i) {
        padFrame();
        for (const PlacedText& t : placedTexts(6)) drawn = drawn || t.y == 100;
    }
    ASSERT_TRUE(drawn) << "the rows never showed";
    for (const PlacedText& t : placedTexts(6))
        if (t.y == 100) {
            EXPECT_EQ(t.text, u16(testsupport::sampleText("c_attack", "")));
        }
    // Binding works on the row as usual.
    padFrame(press(0, kAccept));
    // Accept opens the wait and the next press binds its word 4, showing the row still binds
    // normally.
    padFrame(press(0, 4));
    EXPECT_EQ(configRecord.padButtonMaps[0][0], 4);
}

} // namespace
} // namespace frontendtest
